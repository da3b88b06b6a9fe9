/*
 * Character reads built on peek and advance: a character is taken only once peek shows it is not
 * the end, so at end of input nothing is consumed.
 */
#include "common/char_reader.hpp"

#include "common/white_space.hpp"

namespace purrvale {

std::optional<char> read_char(ConsoleInput& in) {
    const int c = in.peek();
    if (c == ConsoleInput::end_of_input) {
        return std::nullopt;
    }
    in.advance();
    return static_cast<char>(c);
}

std::optional<char> read_nonblank_char(ConsoleInput& in) {
    for (;;) {
        const std::optional<char> c = read_char(in);
        // End of input ends the loop too and comes back as nothing.
        if (!c || !is_white_space(*c)) {
            return c;
        }
    }
}

void skip_line(ConsoleInput& in) {
    for (;;) {
        const std::optional<char> c = read_char(in);
        // A last line with no line end is dropped up to the end of input.
        if (!c || *c == '\n') {
            return;
        }
    }
}

}  // namespace purrvale
