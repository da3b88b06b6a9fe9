#pragma once

// The options that define a program's checks, each said once: its place in a class's JSON file,
// and how it is taken from and put into CheckOptions. A shard's file is written from this list,
// read back from it, and two shards are compared by it, so that a new option that changes the
// checks is a new row here and nothing else. How many checks run at a time (`jobs`) is kept
// beside them, and may differ from shard to shard.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checker/model/check_options.hpp"

namespace purrvale::check {

struct OptionField {
    std::vector<std::string> path;  // {"sandbox", "memory_mib"}
    nlohmann::json (*get)(const CheckOptions& options);
    void (*set)(CheckOptions& options, const nlohmann::json& value);
    nlohmann::json missing;  // the value of a file that has none: written before the option was
};

const std::vector<OptionField>& defining_fields();

// The options as a class's JSON file holds them: every defining field, and `jobs`.
nlohmann::json options_json(const CheckOptions& options);

// The options from such a file; a defining field it lacks takes its `missing` value.
CheckOptions options_from_json(const nlohmann::json& given);

// Whether two runs checked alike: every defining field the same.
bool same_checks(const CheckOptions& one, const CheckOptions& other);

}  // namespace purrvale::check
