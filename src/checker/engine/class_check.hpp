#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/engine/points.hpp"

namespace purrvale::check {

// One program of a class, checked: its suite, or why it could not be built or started.
struct ProgramResult {
    std::vector<std::string> program;
    std::optional<SuiteResult> suite;
    std::string start_error;
    std::chrono::milliseconds took{0};
    // Who handed it in, where the class came as folders or with a roster.
    std::string id;
    std::string name;
    std::string language;
    std::string build_error;  // the compiler's first errors, where it does not build
    std::string notice;       // what of its files was left out of its room, for the teacher
    Points points;
    std::string report_link;   // the student's own page, from the class page
    std::size_t position = 0;  // its place in the whole class, from 0, where a shard holds part
};

// The part of a class that one run checks: every `count`-th submission, from the `number`-th
// (from 1). One part of one is the whole class.
struct ClassShard {
    std::size_t number = 1;
    std::size_t count = 1;
    std::size_t class_size = 0;  // submissions in the whole class

    bool holds(std::size_t position) const { return position % count == number - 1; }
};

// One program of a class as it is run: the words that start it, those that show it in the
// reports, and, in a sandbox, its room of its own.
struct ClassProgram {
    std::vector<std::string> run;
    std::vector<std::string> shown;
    std::optional<Room> room;
    std::string notice;  // for the teacher: what of its files was left out of its room
};

// Runs every program through the same named checks and random sessions (one seed for all),
// `options.jobs` programs at a time, so that the waits of one overlap the runs of another. Each
// sees its room, or, without one, its own folder and none of its classmates'. A program that
// cannot be started is a result that says so, and the others go on. Throws SandboxUnavailable
// when no sandbox can be made.
std::vector<ProgramResult> run_class(const std::vector<ClassProgram>& programs,
                                     const CheckOptions& options, Leftovers& leftovers);

}  // namespace purrvale::check
