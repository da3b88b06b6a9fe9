#pragma once

#include <optional>

#include "common/console_input.hpp"

namespace purrvale {

// "%c": the next character, whatever it is; nothing at the end of input.
std::optional<char> read_char(ConsoleInput& in);

// The next character that is not white space, the white space before it dropped.
std::optional<char> read_nonblank_char(ConsoleInput& in);

// Drops the rest of the current line, its line end included.
void skip_line(ConsoleInput& in);

}  // namespace purrvale
