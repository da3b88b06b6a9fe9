/*
 * Stores texts in nlohmann::json objects so that bytes which are not UTF-8 survive. The text
 * always goes at its key. Where it is not UTF-8, a base64 copy goes beside it at the key plus
 * "_base64", and the readers take that copy first.
 */
#include "checker/outputs/json_bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace purrvale::check {
namespace {

using nlohmann::json;

constexpr std::string_view base64_digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Checks by dumping: nlohmann::json's dump, with its default handler, throws type_error on bytes
// that are not UTF-8.
bool is_utf8(const std::string& text) {
    try {
        static_cast<void>(json(text).dump());
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// Each three bytes become four digits. A last group of one or two bytes is filled with zero bits
// and ends in "==" or "=", so "M" gives "TQ==".
std::string base64(const std::string& bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t taken = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            group = (group << 8U) | (i < taken ? static_cast<unsigned char>(bytes[at + i]) : 0U);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            text += i <= taken ? base64_digits[(group >> (18 - 6 * i)) & 0x3FU] : '=';
        }
    }
    return text;
}

// '=' is taken only in the last group's third or fourth place, and nothing but '=' may follow it.
// Each '=' adds zero bits and drops one of the three bytes, and empty text gives no bytes.
std::string from_base64(const std::string& text) {
    if (text.size() % 4 != 0) {
        throw std::runtime_error("base64 text of a length not a multiple of 4");
    }
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); at += 4) {
        std::uint32_t group = 0;
        std::size_t padding = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = text[at + i];
            const std::size_t digit = base64_digits.find(c);
            if (c == '=' && at + 4 == text.size() && i >= 2) {
                ++padding;
            } else if (digit == std::string_view::npos || padding != 0) {
                throw std::runtime_error("a byte that is no base64 digit");
            }
            group = (group << 6U) |
                    (digit == std::string_view::npos ? 0U : static_cast<std::uint32_t>(digit));
        }
        for (std::size_t i = 0; i < 3 - padding; ++i) {
            bytes += static_cast<char>((group >> (16 - 8 * i)) & 0xFFU);
        }
    }
    return bytes;
}

}  // namespace

void put_text(json& object, const std::string& key, const std::string& text) {
    object[key] = text;
    if (!is_utf8(text)) {
        object[key + "_base64"] = base64(text);
    }
}

std::string text_at(const json& object, const std::string& key) {
    const auto kept = object.find(key + "_base64");
    return kept != object.end() ? from_base64(kept->get<std::string>())
                                : object.at(key).get<std::string>();
}

// One text that is not UTF-8 puts the whole list in base64, so texts_at decodes it all from that
// one key.
void put_texts(json& object, const std::string& key, const std::vector<std::string>& texts) {
    object[key] = texts;
    if (!std::all_of(texts.begin(), texts.end(), is_utf8)) {
        std::vector<std::string> kept(texts.size());
        std::transform(texts.begin(), texts.end(), kept.begin(), base64);
        object[key + "_base64"] = kept;
    }
}

std::vector<std::string> texts_at(const json& object, const std::string& key) {
    const auto kept = object.find(key + "_base64");
    if (kept == object.end()) {
        return object.at(key).get<std::vector<std::string>>();
    }
    std::vector<std::string> texts = kept->get<std::vector<std::string>>();
    std::transform(texts.begin(), texts.end(), texts.begin(), from_base64);
    return texts;
}

}  // namespace purrvale::check
