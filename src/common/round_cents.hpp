#pragma once

#include <cstdint>

namespace purrvale {

// Rounds to the nearest whole number, halves away from zero: 0.5 is added to a value of 0.0
// or more (-0.0 included), subtracted from any other, and the sum truncated. Values beyond the
// signed 32-bit range give its nearest end, and not-a-number gives 0, so no value is undefined.
std::int32_t round_cents(double value);

}  // namespace purrvale
