#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace purrvale::check {

// A name from outside (a program's path, a word of its command line) as every report shows it:
// UTF-8 text as it is, and each control character, C1 control or byte that is no UTF-8 as an
// escape ("\x1b"), so that no name moves a terminal's cursor, colours it or breaks a file.
std::string shown_name(std::string_view name);

// A text of several lines from outside (a compiler's messages, which name a submission's files)
// shown the same way, line by line: its line ends kept, everything else escaped.
std::string shown_lines(std::string_view text);

// A command line as one text, its words separated by blanks, each shown as shown_name shows it.
std::string program_text(const std::vector<std::string>& program);

}  // namespace purrvale::check
