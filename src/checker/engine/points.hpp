#pragma once

#include <optional>
#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/model/class_results.hpp"

namespace purrvale::check {

// What a program's checks earned: a check that agrees all its points, one whose differences
// are all of kinds tolerated the smallest fraction of those kinds', the random sessions in
// proportion to what each earned.
Points points_of(const SuiteResult& suite, const std::vector<PointRule>& rules,
                 const std::vector<Tolerance>& tolerate = {});

// What a failing run earns of its points by what is tolerated: 0 where a difference is of a kind
// not tolerated, or of no kind.
double tolerated_fraction(const Judgement& judgement, const std::vector<Tolerance>& tolerate);

// What was tolerated of a failing run, in a sentence: "Tolerated: blanks at the ends of lines,
// for 0.9 of its points."; empty where nothing was.
std::string tolerated_text(const Judgement& judgement, const std::vector<Tolerance>& tolerate);

// What a program that never ran could have earned: each of the named checks chosen, and the
// random sessions where they were to run; none earned.
Points points_missed(const CheckOptions& options, const std::vector<PointRule>& rules);

// The rules of a --points file: one a line, "NAME OR PATTERN,POINTS"; blank lines and lines
// starting with # are passed over. Throws std::runtime_error naming the line it cannot read.
std::vector<PointRule> read_point_rules(const std::string& path);

// Points as a number a spreadsheet reads: "12", "7.5", "3.33".
std::string points_text(double points);

}  // namespace purrvale::check
