#pragma once

#include <cstddef>
#include <cstdint>

#include "common/number_text.hpp"

namespace purrvale {

// An amount of cents as dollars with two decimals, right-aligned in at least `min_width`
// characters: what "%6.2f" (or "%.2f" with width 0) writes for cents / 100.0, formatted from
// the integer so it is exact for every amount.
NumberText money_text(std::int64_t cents, std::size_t min_width);

}  // namespace purrvale
