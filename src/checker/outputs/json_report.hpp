#pragma once

#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/engine/class_check.hpp"

namespace purrvale::check {

// Every check as JSON, for grading tools: its name, result, input, expected and actual output,
// standard error, exit status, problems and hint; then the shrunk failure and a summary. Bytes
// that are not UTF-8 are replaced. Returns false when the file cannot be written.
bool write_json_report(const std::string& path, const SuiteResult& suite,
                       const CheckOptions& options);

// Every program of a class: its report as above, or why it could not be started; and the
// options and the part of the class it holds, from which `read_class_json` makes the class's
// files again.
bool write_class_json(const std::string& path, const std::vector<ProgramResult>& results,
                      const CheckOptions& options, const ClassShard& shard);

}  // namespace purrvale::check
