#pragma once

#include <optional>
#include <string>

#include "checker/engine/submission_build.hpp"
#include "checker/modes/command_line.hpp"

namespace purrvale::check {

// The folder for the builds: the one given, or one of the checker's own, gone once the check is.
class BuildsFolder {
public:
    BuildsFolder(const std::string& given, Leftovers& leftovers);

    const std::string& path() const { return path_; }

private:
    std::optional<TemporaryFolder> own_;
    std::string path_;
};

// How the command line builds submissions, a class's or the autograder's one: its commands,
// limits and sandbox, in `rooms` where the sandbox is on, none of which shows the folder the
// checker started in, nor the class's.
BuildSettings build_settings(const CommandLine& line, const std::string& builds_folder,
                             const Rooms* rooms);

}  // namespace purrvale::check
