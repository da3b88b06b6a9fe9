#pragma once

#include <string>

#include "checker/model/checks.hpp"
#include "checker/running/watched_run.hpp"

namespace purrvale::check {

// What a run typed line by line showed where it did not wait, or end, as the rules say: the
// problem, in a sentence, and its hint; both empty where it did as they say.
struct WatchedProblem {
    std::string problem;
    std::string hint;
};

WatchedProblem watched_problem(const WatchCheck& check, const WatchedRun& watched);

}  // namespace purrvale::check
