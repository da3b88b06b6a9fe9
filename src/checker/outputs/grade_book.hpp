#pragma once

#include <string>
#include <vector>

#include "checker/engine/class_check.hpp"
#include "checker/engine/roster_file.hpp"

namespace purrvale::check {

// A grade book. Without a platform's roster, a CSV: id, name, points, maximum and a one-line
// feedback for each student. With Moodle's grading worksheet, that worksheet, each student's
// "Grade" and "Feedback comments" filled in, for its "Upload grading worksheet"; with Canvas's
// gradebook export, that export with the assignment's column filled in, for its import. Every
// other cell is as the platform wrote it, and a student not checked is left as they were.
// Points are scaled to `scale` where it is given, else to the platform's maximum where it
// gives one.
bool write_grade_book(const std::string& path, const std::vector<ProgramResult>& results,
                      const RosterFile* roster = nullptr, double scale = 0);

// The one-line feedback: "all agree", the first failing check with its hint, or why it does
// not build or start.
std::string one_line_feedback(const ProgramResult& result);

}  // namespace purrvale::check
