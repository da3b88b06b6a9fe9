#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/model/judgement.hpp"

namespace purrvale::check {

std::optional<Difference> first_difference(std::string_view expected, std::string_view actual);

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

// The text's lines, each with its line end; a last line without one is kept too.
std::vector<std::string> split_lines(std::string_view text);

// A line of a diff: one both outputs have, or one only the expected or only the actual has.
enum class DiffSide { both, expected, actual };

struct DiffLine {
    DiffSide side = DiffSide::both;
    std::string text;                 // with its line end
    std::size_t expected_number = 0;  // from 1; 0 for a line only the actual output has
    std::size_t actual_number = 0;    // from 1; 0 for a line only the expected output has
};

// A piece of a diff: a line both outputs have, or a change: the lines only the expected output
// has there, and the lines only the actual output has.
struct DiffChunk {
    std::optional<DiffLine> shared;
    std::vector<DiffLine> expected;
    std::vector<DiffLine> actual;

    // A shared line is one row; a change is as many rows as its longer side, side by side.
    std::size_t rows() const { return shared ? 1 : std::max(expected.size(), actual.size()); }
};

std::vector<DiffChunk> diff_chunks(const std::vector<DiffLine>& diff);

// A few lines before the difference, then an LCS diff from it on: a screenful, and a little of
// what both have after the last change in it.
std::vector<DiffLine> diff_around(std::string_view expected, std::string_view actual,
                                  const Difference& difference);

// The same lines as text: "  " for lines both have, "- " for the
// expected and "+ " for the actual output, each line shown visibly.
std::vector<std::string> context_diff(std::string_view expected, std::string_view actual,
                                      const Difference& difference);

}  // namespace purrvale::check
