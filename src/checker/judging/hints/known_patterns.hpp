#pragma once

#include <string>

#include "checker/judging/hints.hpp"

namespace purrvale::check {

// A known mistake that explains the difference whole: an amount not 6 wide, a cent off in the
// interest or the minimum, a line end missing or doubled, a prompt's text, the number of
// payments off by one, a decimal comma, answers typed ahead dropped, and others. Empty when
// none explains it.
std::string known_pattern_hint(const Failure& failure);

// The output stopped short of the shop's, or went on past it, and agrees up to there.
std::string hint_for_output_length(const Failure& failure);

}  // namespace purrvale::check
