#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/engine/class_check.hpp"
#include "checker/engine/class_roster.hpp"
#include "checker/engine/points.hpp"

namespace purrvale::check {

// Everything the command line says: the checks' options, the files to write, and the mode.
struct CommandLine {
    CheckOptions options;
    bool each = false;
    std::string each_from;
    // The files to write, by option ("--json"), as the table of output files lists them.
    std::map<std::string, std::string> outputs;
    std::string keep_directory;
    std::string inputs_directory;
    // A class from the folders a course platform downloads, or from a roster.
    std::string class_folder;
    std::string id_pattern;
    std::string roster;
    // The autograder's one submission, built from its folder as a class's are.
    std::string submission;
    std::vector<std::string> hidden{random_sessions_name};  // --hidden: seen once published
    std::string assignment;  // --assignment: the Canvas column a roster's grades go in
    Unlisted unlisted = Unlisted::skip;
    double scale = 0;  // --scale: the grade book's maximum; 0: the roster's, else the points'
    std::vector<std::string> build;  // --build, word by word
    std::vector<std::string> run;    // --run, word by word
    std::string builds_folder;       // --builds; empty: a folder of its own, removed at the end
    double build_seconds = 120;
    // Points and the files that hold them.
    std::vector<PointRule> point_rules;
    // Many machines: the part of the class this run checks, and the shards' files to merge.
    ClassShard shard;
    std::vector<std::string> merge_files;

    bool whole_class() const {
        return each || !each_from.empty() || !class_folder.empty() || !roster.empty();
    }
    bool from_submissions() const { return !class_folder.empty() || !roster.empty(); }
};

// Reads the command line into `line`. Returns an exit status where the checker is to end at
// once (after --help or --version, or a command line it cannot take, said on standard error).
std::optional<int> read_command_line(int argc, char** argv, CommandLine& line);

// The same for "purrvale-check merge FILE...", `argv` starting at "merge".
std::optional<int> read_merge_line(int argc, char** argv, CommandLine& line);

}  // namespace purrvale::check
