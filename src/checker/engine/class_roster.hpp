#pragma once

#include <string>
#include <vector>

#include "checker/engine/submission_build.hpp"

namespace purrvale::check {

// The students of a class folder as a course platform downloads it: one folder per student,
// each a submission. The id is the folder's name, or what `id_pattern` finds in it (its first
// group where it has one); the name is the folder's. Sorted by folder. Throws
// std::runtime_error where the folder cannot be read or the pattern is no regular expression.
std::vector<Submission> class_submissions(const std::string& folder, const std::string& id_pattern);

// A roster (CSV with a header naming "id" and "name", and "folder" or "command"): gives names
// to the submissions it names by id or folder. With no class folder, its rows are the class,
// each with a folder (from the class folder where relative) or a command. Throws
// std::runtime_error naming the line it cannot read.
std::vector<Submission> with_roster(std::vector<Submission> submissions, const std::string& roster,
                                    const std::string& class_folder);

// The cells of one CSV line, quotes taken off.
std::vector<std::string> csv_cells(const std::string& line);

}  // namespace purrvale::check
