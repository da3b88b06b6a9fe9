#pragma once

#include <string>
#include <vector>

#include "checker/engine/class_check.hpp"

namespace purrvale::check {

// A grade book's CSV: id, name, points, maximum and a one-line feedback for each student, as
// the grade imports of course platforms map it (see the README).
bool write_grade_book(const std::string& path, const std::vector<ProgramResult>& results);

// The one-line feedback: "all agree", the first failing check with its hint, or why it does
// not build or start.
std::string one_line_feedback(const ProgramResult& result);

}  // namespace purrvale::check
