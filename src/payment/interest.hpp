#pragma once

#include <cstdint>

namespace purrvale {

inline constexpr double monthly_interest_percent = 1.5;

// A month's interest on a balance in cents: 1.5% of it, rounded to the nearest cent with
// halves rounded up.
std::int32_t interest_due(std::int32_t balance);

}  // namespace purrvale
