#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "checker/engine/submission_language.hpp"
#include "checker/engine/submission_room.hpp"
#include "checker/model/class_results.hpp"
#include "checker/running/program_host.hpp"

namespace purrvale::check {

struct BuildSettings {
    std::vector<std::string> build;  // --build, word by word; empty: known from the files
    std::vector<std::string> run;    // --run, word by word; empty: known from the files
    std::string builds_folder;       // where each submission gets a build folder of its own
    SandboxSettings sandbox;         // as the runs have it; builds get more memory and processes
    std::chrono::milliseconds time_limit{60000};  // processor time a build may use
    // Where rooms are made, with the sandbox on; and what no room shows of the caller's.
    const Rooms* rooms = nullptr;
    std::vector<std::string> kept_out;
};

// A submission ready to run, or why it is not.
struct BuiltSubmission {
    std::vector<std::string> program;  // what runs it; empty where it does not build
    // What runs it on its student's machine, in its own folder: "./shop", "python3 shop.py".
    std::vector<std::string> shown;
    std::vector<std::string> sources;  // the files it was built from, inside the submission
    std::optional<Room> room;          // where it runs, in the sandbox
    std::string language;
    std::string build_error;  // the compiler's first errors, or why nothing was built
    // For the teacher: what of its files was left out of its room, which were built, which
    // archives unpacked; its names as they are, shown escaped.
    std::string notice;
    std::chrono::milliseconds took{0};
};

// Builds every submission from its sources in a sandbox of its own, `jobs` at a time. With the
// sandbox on, each has a room: a copy of its files at /submission, read-only, and its build
// folder at /build, the only folder it may write in, and nothing else of the teacher's or a
// classmate's. A build is bounded in processor time, in time seen idle (three times that), and
// in what its folder may hold. A submission with a command is taken as it is. Throws
// SandboxUnavailable.
std::vector<BuiltSubmission> build_all(const std::vector<Submission>& submissions,
                                       const BuildSettings& settings, unsigned jobs,
                                       Leftovers& leftovers);

// The first lines of a build's messages, enough to see what went wrong, the first error
// leading.
std::string first_errors(const std::string& messages);

// The first line of a build's messages that is an error, a compiler's or a linker's ("multiple
// definition of `main'", "undefined reference to ..."), without the linker's temporary
// files; empty where none is.
std::string leading_error(const std::string& messages);

}  // namespace purrvale::check
