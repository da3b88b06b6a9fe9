#pragma once

namespace purrvale {

// The console's white space: the POSIX locale's space class and nothing else, so bytes of
// 0x80 and above are never passed over.
constexpr bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace purrvale
