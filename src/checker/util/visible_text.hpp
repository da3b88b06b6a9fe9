#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace purrvale::check {

// The most bytes of one text a report shows: more than the longest line the shop writes, so a
// first difference always shows, while a program that writes a megabyte on one line does not
// make a report of megabytes.
constexpr std::size_t most_shown_bytes = 400;

// A byte as the reports show one they cannot show as itself: "\x1b".
std::string byte_escape(unsigned char byte);

// The text in double quotes, every character that is not plain printable ASCII shown as an
// escape ("\n", "\r", "\t", "\x1b"), so a missing line end, a trailing blank or CR LF shows.
// Past `most_shown_bytes` it is cut, and the bytes left out are counted: "..." and 20 bytes more.
// `left_out` bytes of the text are not in it any more, and are counted with the rest.
std::string visible(std::string_view text, std::size_t left_out = 0);

}  // namespace purrvale::check
