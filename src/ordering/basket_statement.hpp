#pragma once

#include <cstdint>

#include "common/console_output.hpp"

namespace purrvale {

inline constexpr std::int32_t cat_food_price_cents = 350;
inline constexpr std::int32_t cat_litter_price_cents = 220;
inline constexpr std::int32_t cat_toys_price_cents = 400;

// Whether a basket can be priced exactly: each quantity, each line amount, the sum of the
// first two lines and the total all fit a signed 32-bit count of cents.
bool basket_fits_in_cents(std::int64_t food, std::int64_t litter, std::int64_t toys);

// The basket's total in cents, in 64 bits so that no quantities can overflow it.
std::int64_t basket_total_cents(std::int64_t food, std::int64_t litter, std::int64_t toys);

// Writes the priced statement of the basket and returns its total in cents. The basket must
// satisfy basket_fits_in_cents.
std::int32_t show_basket(ConsoleOutput& out, std::int32_t food, std::int32_t litter,
                         std::int32_t toys);

}  // namespace purrvale
