#pragma once

// What the checks of a program are, and how they run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "checker/model/check_results.hpp"
#include "checker/model/judgement.hpp"
#include "checker/model/run_report.hpp"
#include "checker/model/sandbox_settings.hpp"

namespace purrvale::check {

struct ShrinkLimits {
    std::size_t tries = 400;
    std::chrono::seconds time{30};
};

// A kind of difference a teacher tolerates, and the fraction of a check's points it still earns
// where all its differences are of the kinds tolerated (--tolerate KIND=FRACTION).
struct Tolerance {
    std::string kind;
    double fraction = 0;
};

struct CheckOptions {
    std::vector<std::string> program;  // the program and its arguments
    std::vector<Tolerance> tolerate;   // none: every check is exact
    std::size_t sessions = 200;
    std::uint64_t seed = 0;
    DetailsMode details = DetailsMode::detect;
    RunLimits limits;
    unsigned jobs = 1;
    ShrinkLimits shrink_limits;
    SandboxSettings sandbox;
    bool all_sessions = false;  // run every random session, even once they keep timing out
    bool terminal = true;       // run the checks on a terminal too
    // Keep every output whole, as the program wrote it, for --keep; otherwise only what a report
    // shows of it is kept, even while it runs.
    bool whole_outputs = false;
    // Only the checks whose names match one of these (a name, or a pattern with * and ?), and
    // the random sessions only where one matches "random sessions". Empty: every check.
    std::vector<std::string> only;
    // Called with each check of a program once judged, whole, from the thread that ran it.
    std::function<void(const CheckResult&)> on_judged;
};

// Random sessions are not run on once this many of them have timed out: they would too.
constexpr std::size_t timeouts_to_stop = 10;

// The name that --only matches for the random sessions.
constexpr const char* random_sessions_name = "random sessions";

}  // namespace purrvale::check
