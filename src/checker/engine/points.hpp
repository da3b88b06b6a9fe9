#pragma once

#include <optional>
#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/model/class_results.hpp"

namespace purrvale::check {

// What a program's checks earned.
Points points_of(const SuiteResult& suite, const std::vector<PointRule>& rules);

// What a program that never ran could have earned: each of the named checks chosen, and the
// random sessions where they were to run; none earned.
Points points_missed(const CheckOptions& options, const std::vector<PointRule>& rules);

// The rules of a --points file: one a line, "NAME OR PATTERN,POINTS"; blank lines and lines
// starting with # are passed over. Throws std::runtime_error naming the line it cannot read.
std::vector<PointRule> read_point_rules(const std::string& path);

// Points as a number a spreadsheet reads: "12", "7.5", "3.33".
std::string points_text(double points);

}  // namespace purrvale::check
