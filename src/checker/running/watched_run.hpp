#pragma once

#include <string>
#include <vector>

#include "checker/model/checks.hpp"
#include "checker/running/child_process.hpp"
#include "checker/running/run_wait.hpp"
#include "checker/running/session_run.hpp"

namespace purrvale::check {

// A run typed line by line, with what was seen of when the program waited.
struct WatchedRun {
    RunReport run;
    enum class Seen {
        as_the_rules_say,  // it waited, and ended, where the rules say
        ended_too_soon,    // it ended after `line`, where it should have waited for another
        did_not_end,       // it did not end after `line`, where it should have
    };
    Seen seen = Seen::as_the_rules_say;
    std::size_t line = 0;
    bool at_pause_enter = false;     // `line` was the Enter of the closing pause
    WaitEnd waited = WaitEnd::done;  // how the wait for its end ended, where it did not end
    WaitRules rules;                 // ... and by which rules
};

// Types each line once the program has taken the one before, then watches: where it must go on
// waiting it is given a moment to end wrongly, and where it must end it is given generous time,
// so that a slow machine never fails a right program. Standard input stays open throughout, so
// that only the typed lines can end the program.
WatchedRun run_watched(const std::vector<std::string>& argv, const WatchCheck& check,
                       const RunLimits& limits, ProgramHost& host);

}  // namespace purrvale::check
