#pragma once

// A class: who handed in what, and what each earned.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "checker/model/check_results.hpp"
#include "checker/model/sandbox_settings.hpp"

namespace purrvale::check {

// One student's hand-in: who, and the folder it came in, or the command that runs it.
struct Submission {
    std::string id;
    std::string name;
    std::string folder;                // absolute; empty where a command is given
    std::vector<std::string> command;  // how it runs, where it needs no build
    // This student's own commands, where the class's do not build theirs (a roster's columns).
    std::vector<std::string> build;
    std::vector<std::string> run;
    std::string missing;  // why there is nothing to check: a roster's row with no hand-in
};

// Points for the checks whose names match `pattern` (a name, or * and ?): --points.
struct PointRule {
    std::string pattern;
    double points = 1;
};

// Each named check is worth a point unless a rule says otherwise (the first that matches);
// the random sessions together are worth this many, in proportion to how many agree.
constexpr double random_sessions_points = 10;

struct CheckPoints {
    std::string name;
    double score = 0;
    double maximum = 0;
    std::string tolerated;  // what was tolerated of its differences, in a sentence; or nothing
};

struct Points {
    std::vector<CheckPoints> checks;  // the named checks, then the random sessions as one
    double score = 0;
    double maximum = 0;
};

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
    std::vector<std::string> sources;  // the files it was built from, as its student named them
    std::string build_error;           // the compiler's first errors, where it does not build
    std::string notice;                // how it was built, for the teacher: see BuiltSubmission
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
    std::string class_digest;    // of the whole class's ids and folders, the same on any machine

    bool holds(std::size_t position) const { return position % count == number - 1; }
};

// One program of a class as it is run: the words that start it, those that show it in the
// reports, and, in a sandbox, its room of its own.
struct ClassProgram {
    std::vector<std::string> run;
    std::vector<std::string> shown;
    std::optional<Room> room;
    std::string notice;  // how it was built, for the teacher: see BuiltSubmission
};

}  // namespace purrvale::check
