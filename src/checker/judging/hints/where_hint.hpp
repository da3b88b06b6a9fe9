#pragma once

#include <string>

#include "checker/judging/hints.hpp"

namespace purrvale::check {

// Ties the first difference to the typed line it answers, by the shop's own visit read a line at
// a time: what the shop writes after that line, and what the program wrote there instead.
std::string where_it_differs(const Failure& failure);

}  // namespace purrvale::check
