#pragma once

#include <cstdint>

#include "common/console_input.hpp"
#include "common/read_status.hpp"

namespace purrvale {

// A number as typed: significand × 10^exponent. Only the first 19 significant digits are
// kept; the dropped ones lie below them, so truncating the value at any digit that a signed
// 32-bit count of hundredths can hold gives the same result as the full text would.
struct DecimalNumber {
    bool negative = false;
    std::uint64_t significand = 0;
    std::int64_t exponent = 0;
};

// "%lf": white space, then an optional sign, digits, a point and the digits after it, and,
// once a digit has been taken, an 'e' or 'E' with an optional sign and digits. An exponent mark
// with no digit after it is taken and counts as no exponent. The first character that cannot
// continue the number stays unread. No infinity, not-a-number or hexadecimal forms.
ReadStatus read_decimal(ConsoleInput& in, DecimalNumber& number);

}  // namespace purrvale
