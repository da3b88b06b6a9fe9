#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace purrvale::check {

// Where two outputs first differ. Lines and columns count from 1; a line keeps its line end.
struct Difference {
    std::size_t offset = 0;
    std::size_t line = 1;
    std::size_t column = 1;
    std::string expected_line;
    std::string actual_line;
};

std::optional<Difference> first_difference(std::string_view expected, std::string_view actual);

// The text in double quotes, every character that is not plain printable ASCII shown as an
// escape ("\n", "\r", "\t", "\x1b"), so a missing line end, a trailing blank or CR LF shows.
std::string visible(std::string_view text);

// The text's lines, each with its line end; a last line without one is kept too.
std::vector<std::string> split_lines(std::string_view text);

// A few lines around the difference, as a diff: "  " for lines both have, "- " for the
// expected and "+ " for the actual output, each line shown visibly.
std::vector<std::string> context_diff(std::string_view expected, std::string_view actual,
                                      const Difference& difference);

}  // namespace purrvale::check
