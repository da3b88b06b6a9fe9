#pragma once

#include <string>
#include <string_view>

namespace purrvale::check {

// A name from outside (a program's path, a word of its command line) as every report shows it:
// UTF-8 text as it is, and each control character, C1 control or byte that is no UTF-8 as an
// escape ("\x1b"), so that no name moves a terminal's cursor, colours it or breaks a file.
std::string shown_name(std::string_view name);

// A text of several lines from outside (a compiler's messages, which name a submission's files)
// shown the same way, line by line: its line ends kept, everything else escaped.
std::string shown_lines(std::string_view text);

}  // namespace purrvale::check
