#pragma once

#include <string>

#include "checker/check_suite.hpp"

namespace purrvale::check {

// Every check as JSON, for grading tools: its name, result, input, expected and actual output,
// standard error, exit status, problems and hint; then the shrunk failure and a summary. Bytes
// that are not UTF-8 are replaced. Returns false when the file cannot be written.
bool write_json_report(const std::string& path, const SuiteResult& suite,
                       const CheckOptions& options);

}  // namespace purrvale::check
