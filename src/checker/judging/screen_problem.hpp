#pragma once

#include <string>

#include "checker/judging/watched_problem.hpp"
#include "checker/model/checks.hpp"
#include "checker/running/terminal_run.hpp"

namespace purrvale::check {

// What a run on a terminal showed where a screen was not the shop's: the problem, in a
// sentence, and its hint; both empty where every screen was.
WatchedProblem screen_problem(const TerminalCheck& check, const TerminalRun& watched);

}  // namespace purrvale::check
