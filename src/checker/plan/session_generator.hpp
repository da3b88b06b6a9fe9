#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "checker/plan/session.hpp"

namespace purrvale::check {

// Totals where the minimum payment changes its rule: the total itself, the $3.00 floor, and
// 2% of the total rounded either way; then totals whose schedules run long or wide. Random
// sessions build orders to each of them.
constexpr std::array<std::int64_t, 16> edge_totals{220,   350,   400,   570,   750,   14990,
                                                   15000, 15010, 15020, 15030, 15040, 15050,
                                                   15070, 46000, 99990, 200000};

// The first characters of a closing pause other than the Enter, each followed by a line end.
constexpr std::string_view pause_starts = " x\tq!\r";

// A random session whose whole output the shop's rules fix (see session_rules.hpp), the same
// for the same seed. It varies what the rules fix: either case, unknown commands and product
// codes, white space of every kind, several answers on one line, signs and leading zeros,
// refused payments, long schedules and totals at the edges of the minimum payment.
Session random_session(std::uint64_t seed);

}  // namespace purrvale::check
