#pragma once

#include "common/console_input.hpp"
#include "common/white_space.hpp"

namespace purrvale {

constexpr bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// Takes one optional sign and returns whether it was '-'.
inline bool take_sign(ConsoleInput& in) {
    const int c = in.peek();
    if (c == '+' || c == '-') {
        in.advance();
        return c == '-';
    }
    return false;
}

// The opening that "%d" and "%lf" share: white space, line ends included, is passed over,
// then one optional sign is taken.
inline bool take_blanks_and_sign(ConsoleInput& in) {
    for (int c = in.peek(); c != ConsoleInput::end_of_input && is_white_space(static_cast<char>(c));
         c = in.peek()) {
        in.advance();
    }
    return take_sign(in);
}

}  // namespace purrvale
