#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/model/judgement.hpp"
#include "checker/util/visible_text.hpp"

namespace purrvale::check {

std::optional<Difference> first_difference(std::string_view expected, std::string_view actual);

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
