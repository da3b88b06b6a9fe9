#pragma once

#include <string>
#include <vector>

#include "checker/engine/class_check.hpp"

namespace purrvale::check {

// Each student's own feedback, to hand back: DIR/ID/report.html, report.txt and results.json,
// each holding that student's results alone. Sets each result's link from the class page at
// `class_page` (a path, or empty). False where a file cannot be written.
bool write_student_reports(const std::string& folder, std::vector<ProgramResult>& results,
                           const CheckOptions& options, const std::string& class_page);

// A student's id as a folder name: safe characters only, and never "." or "..".
std::string folder_name_for(const std::string& id);

}  // namespace purrvale::check
