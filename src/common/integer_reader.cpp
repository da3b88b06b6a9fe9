/*
 * Reads a signed decimal integer, keeping its magnitude in 64 bits so that overflow is caught
 * rather than wrapped.
 */
#include "common/integer_reader.hpp"

#include <limits>

#include "common/number_scan.hpp"

namespace purrvale {

ReadStatus read_integer(ConsoleInput& in, std::int32_t& value) {
    const bool negative = take_blanks_and_sign(in);
    int c = in.peek();
    if (!is_digit(c)) {
        // Where no digit follows, end of input is told apart from a character that cannot start a
        // number.
        return c == ConsoleInput::end_of_input ? ReadStatus::end_of_input : ReadStatus::no_number;
    }

    // Magnitudes stop growing once past the widest the type can hold; the digits are still taken.
    constexpr std::int64_t past_limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    std::int64_t magnitude = 0;
    do {
        // past_limit is 2147483649. Growth stops once it is reached, so 64 bits never overflow,
        // and the value still fails the range check below.
        if (magnitude < past_limit) {
            magnitude = magnitude * 10 + (c - '0');
        }
        in.advance();
        c = in.peek();
    } while (is_digit(c));

    const std::int64_t signed_value = negative ? -magnitude : magnitude;
    // -2147483648 fits, though its magnitude is one past the maximum.
    if (signed_value < std::numeric_limits<std::int32_t>::min() ||
        signed_value > std::numeric_limits<std::int32_t>::max()) {
        return ReadStatus::out_of_range;
    }
    value = static_cast<std::int32_t>(signed_value);
    return ReadStatus::stored;
}

}  // namespace purrvale
