#pragma once

#include <cstdint>

#include "checker/sessions/session.hpp"

namespace purrvale::check {

// A random session whose whole output the shop's rules fix (see session_rules.hpp), the same
// for the same seed. It varies what the rules fix: either case, unknown commands and product
// codes, white space of every kind, several answers on one line, signs and leading zeros,
// refused payments, long schedules and totals at the edges of the minimum payment.
Session random_session(std::uint64_t seed);

}  // namespace purrvale::check
