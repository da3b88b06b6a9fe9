#pragma once

#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/engine/class_check.hpp"

namespace purrvale::check {

// A class, or a shard of one, as its --json file holds it.
struct ClassRecord {
    std::vector<ProgramResult> results;
    CheckOptions options;
    ClassShard shard;
};

// Reads back what write_class_json wrote, whole: every check with its input, outputs, judgement
// and time, and the options the class ran with. Throws std::runtime_error, naming the file and
// what is wrong, for a file it did not write.
ClassRecord read_class_json(const std::string& path);

}  // namespace purrvale::check
