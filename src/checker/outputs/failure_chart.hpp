#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "checker/engine/class_check.hpp"

namespace purrvale::check {

struct CheckFailures {
    std::string check;
    std::size_t programs = 0;  // how many failed it
};

// The named checks that at least one program of the class failed, the most failed first (in
// the checks' own order among equals).
std::vector<CheckFailures> failures_by_check(const std::vector<ProgramResult>& results);

// The failures as a bar chart in inline SVG, each bar as long as its share of `programs`.
std::string failure_chart_svg(const std::vector<CheckFailures>& failures, std::size_t programs);

}  // namespace purrvale::check
