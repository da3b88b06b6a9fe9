#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace purrvale::check {

// Puts `text` in `object` at `key`. JSON holds text only: where `text` is not UTF-8, the bytes
// that are not are replaced there, and the whole is also kept at `key`_base64, so that what is
// read back is what was written.
void put_text(nlohmann::json& object, const std::string& key, const std::string& text);

// The text put at `key`: from `key`_base64 where the object has it.
std::string text_at(const nlohmann::json& object, const std::string& key);

// The same for a list of texts, kept whole at `key`_base64 where any is not UTF-8.
void put_texts(nlohmann::json& object, const std::string& key,
               const std::vector<std::string>& texts);
std::vector<std::string> texts_at(const nlohmann::json& object, const std::string& key);

}  // namespace purrvale::check
