#pragma once

#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/engine/class_check.hpp"

namespace purrvale::check {

// The run as one HTML page that needs nothing else to open, offline, in any browser: at the top
// the verdict, the counts, the seed, the command that repeats the run and every named check as
// passed or failed; then each failing check and the shrunk random session with what was typed,
// the expected and actual output side by side with their differences marked, the problems and
// the hint. What a program wrote is only ever text there, and the page runs no script at all.
// `lead`, where given, comes first, under the title: a student's points. Returns whether the
// file was written.
bool write_html_report(const std::string& path, const SuiteResult& suite,
                       const CheckOptions& options, const std::string& lead = "");

// A class on one page: the table of programs, each row a link to the program's own report
// further down, beside a bar chart of how many programs failed each named check.
bool write_class_html(const std::string& path, const std::vector<ProgramResult>& results,
                      const CheckOptions& options);

}  // namespace purrvale::check
