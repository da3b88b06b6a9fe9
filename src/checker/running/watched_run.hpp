#pragma once

#include <string>
#include <vector>

#include "checker/running/child_process.hpp"
#include "checker/running/session_run.hpp"
#include "checker/plan/named_checks.hpp"

namespace purrvale::check {

// A run typed line by line, with what was seen of when the program waited.
struct WatchedRun {
    RunReport run;
    std::string problem;  // empty when it waited, and ended, where the rules say
    std::string hint;
};

// Types each line once the program has taken the one before, then watches: where it must go on
// waiting it is given a moment to end wrongly, and where it must end it is given generous time,
// so that a slow machine never fails a right program. Standard input stays open throughout, so
// that only the typed lines can end the program.
WatchedRun run_watched(const std::vector<std::string>& argv, const WatchCheck& check,
                       const RunLimits& limits, ProgramHost& host);

}  // namespace purrvale::check
