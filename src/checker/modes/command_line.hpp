#pragma once

#include <optional>
#include <string>
#include <vector>

#include "checker/check_suite.hpp"

namespace purrvale::check {

// Everything the command line says: the checks' options, the files to write, and the mode.
struct CommandLine {
    CheckOptions options;
    bool each = false;
    std::string each_from;
    std::string json_path;
    std::string junit_path;
    std::string html_path;
    std::string csv_path;
    std::string keep_directory;
    std::string inputs_directory;

    bool whole_class() const { return each || !each_from.empty(); }
};

// Reads the command line into `line`. Returns an exit status where the checker is to end at
// once (after --help or --version, or a command line it cannot take, said on standard error).
std::optional<int> read_command_line(int argc, char** argv, CommandLine& line);

}  // namespace purrvale::check
