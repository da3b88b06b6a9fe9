#pragma once

#include <string>
#include <vector>

#include "checker/engine/roster_file.hpp"
#include "checker/model/class_results.hpp"

namespace purrvale::check {

// The students of a class folder as a course platform downloads it: one folder per student,
// each a submission; or Canvas's files side by side ("leeann_1234_5678_shop.cpp"), gathered
// into a folder of `gathered` for each student, under their own names. The id is the folder's
// name, or what `id_pattern` finds in it (its first group where it has one), or Canvas's user
// id; the name is the folder's. Sorted by folder. Throws std::runtime_error where the folder
// cannot be read or the pattern is no regular expression.
std::vector<Submission> class_submissions(const std::string& folder, const std::string& id_pattern,
                                          const std::string& gathered);

// What to do with a class folder that no roster row names, and a row with no hand-in.
enum class Unlisted { skip, grade, error };

// A class with its roster: who is checked, and who was not, each said for the teacher.
struct RosterClass {
    std::vector<Submission> submissions;
    std::vector<std::string> folders_without_row;  // the folders' names
    std::vector<std::string> rows_without_folder;  // "line 4: 1003 Di Eng"
};

// Joins a roster and the class folder's submissions (none without --class). A row names its
// student by id, or by a folder relative to the roster's folder, the current folder or the
// class folder; or it gives a command that runs the student's program. Its "build" and "run"
// are that student's own. With a class folder, only the roster's students are checked unless
// `unlisted` says grade; with grade, a row with no hand-in gets nothing. With error, either
// list not empty throws std::runtime_error, which names them.
RosterClass with_roster(std::vector<Submission> found, const RosterFile& roster,
                        const std::string& class_folder, Unlisted unlisted);

}  // namespace purrvale::check
