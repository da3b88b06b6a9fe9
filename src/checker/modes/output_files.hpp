#pragma once

// Every file the checker writes when asked, each said once: its option, its help, where it
// writes something (one program, a class, the shards of one merged), and its writers. Both
// command lines take their options from this table, refuse one given where it would write
// nothing, and the modes write the files from it, in its order. A new format is a row here and
// its writers.
#include <map>
#include <string>
#include <vector>

#include "checker/engine/roster_file.hpp"
#include "checker/model/check_options.hpp"
#include "checker/model/check_results.hpp"
#include "checker/model/class_results.hpp"
#include "checker/outputs/gradescope_report.hpp"

namespace purrvale::check {

// What one program's files are written from.
struct ProgramFiles {
    const SuiteResult& suite;
    const CheckOptions& options;
    const std::vector<PointRule>& point_rules;
    const AutograderView& autograder;
};

// What a class's files are written from; `paths` are all the files asked for, since one links
// to another (a student's report to the class page).
struct ClassFiles {
    std::vector<ProgramResult>& results;
    const CheckOptions& options;
    const ClassShard& shard;
    const std::map<std::string, std::string>& paths;
    const RosterFile* roster;  // a platform's roster, for its grade book; or none
    double scale;              // the grade book's maximum; 0: the roster's, else the points'
};

struct OutputFile {
    const char* option;  // "--csv"
    const char* help;
    const char* merge_help;  // null where purrvale-check merge does not write it
    // Why it is refused where it would write nothing: with one program, or with a class.
    const char* without_a_class;
    const char* with_a_class;
    bool (*for_a_program)(const std::string& path, const ProgramFiles& files);
    bool (*for_a_class)(const std::string& path, const ClassFiles& files);
};

const std::vector<OutputFile>& output_files();

// The path given for `option`, or empty.
std::string output_path(const std::map<std::string, std::string>& paths, const std::string& option);

// The files asked for, written in the table's order; a path that cannot be written is said on
// standard error. Returns whether all were written.
bool write_program_files(const std::map<std::string, std::string>& paths, const ProgramFiles& from);
bool write_class_files(const std::map<std::string, std::string>& paths, const ClassFiles& from);

}  // namespace purrvale::check
