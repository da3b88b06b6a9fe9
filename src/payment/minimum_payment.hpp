#pragma once

#include <cstdint>

namespace purrvale {

inline constexpr std::int32_t minimum_payment_floor_cents = 300;
inline constexpr double minimum_payment_percent = 2.0;

// 2% of the order total rounded to the nearest cent, at least $3.00 but never more than the
// total itself.
std::int32_t minimum_payment(std::int32_t order_total);

}  // namespace purrvale
