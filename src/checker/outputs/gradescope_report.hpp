#pragma once

#include <string>

#include "checker/engine/check_suite.hpp"
#include "checker/engine/points.hpp"

namespace purrvale::check {

// A course autograder's results file: the score, and each check as a test with its name,
// score, maximum, status and, where it failed, the failure in full.
bool write_gradescope_results(const std::string& path, const SuiteResult& suite,
                              const Points& points);

}  // namespace purrvale::check
