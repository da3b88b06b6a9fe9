#pragma once

#include <string>

#include "checker/judging/hints.hpp"

namespace purrvale::check {

// Where a number differs, the two numbers compared: the same value in another form, a value
// wrapped at 8, 16 or 32 bits, a cent off or rounded another way, a factor of 100, or the value
// of another rule.
std::string number_difference_hint(const Failure& failure);

// Where a cent differs in a value the shop rounds (the interest, the minimum), the ways of
// rounding that give the program's value. Empty where none is known to fit.
std::string rounding_hint(const Failure& failure);

}  // namespace purrvale::check
