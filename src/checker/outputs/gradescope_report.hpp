#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/engine/points.hpp"

namespace purrvale::check {

// How an autograder shows its results: the checks its students see only once the grades are
// published (names, or * and ? patterns), and how long the whole run took.
struct AutograderView {
    std::vector<std::string> hidden{random_sessions_name};
    std::chrono::milliseconds took{0};
};

// A course autograder's results file: the score and its maximum, the time taken, and each
// check as a test with its name, score, maximum, status, visibility and, where it failed, the
// failure in full. Random sessions that agree are counted, not kept.
bool write_gradescope_results(const std::string& path, const SuiteResult& suite,
                              const Points& points, const AutograderView& view = {});

// The same for a submission that never ran (it does not build, it cannot be started): no score,
// and why, with each check it could have earned at 0.
bool write_gradescope_unrun(const std::string& path, const std::string& why, const Points& missed,
                            const AutograderView& view = {});

}  // namespace purrvale::check
