/*
 * Rounds a double to a signed 32-bit whole number, range-checking the rounded value before the
 * cast so the truncating conversion is always defined.
 */
#include "common/round_cents.hpp"

#include <limits>

namespace purrvale {

std::int32_t round_cents(double value) {
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    const double rounded = value >= 0.0 ? value + 0.5 : value - 0.5;
    // Negated, so not-a-number also enters here and gives 0.
    if (!(rounded > lowest - 1.0)) {
        return rounded < 0.0 ? std::numeric_limits<std::int32_t>::min() : 0;
    }
    if (rounded >= highest + 1.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

}  // namespace purrvale
