#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/judging/text_difference.hpp"

namespace purrvale::check {

// The bytes of a line that differ from the line beside it: [begin, end). Empty where the other
// line has more at that place.
struct Marked {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const Marked& other) const { return begin == other.begin && end == other.end; }
};

struct SideLine {
    std::size_t number = 0;  // from 1
    std::string text;
    std::optional<Marked> marked;
};

// One row of expected output beside actual output. A row that differs has a line on one side
// or both; lines on both sides have their differing bytes marked.
struct SideBySideRow {
    std::optional<SideLine> expected;
    std::optional<SideLine> actual;
    bool differs = false;
};

// What differs between two lines: their bytes between what both begin and end with.
std::pair<Marked, Marked> differing_bytes(std::string_view expected, std::string_view actual);

// A diff as rows side by side: lines both have across one row, and in each run of changes the
// lines that only one side has paired off in order, the rest left alone.
std::vector<SideBySideRow> side_by_side(const std::vector<DiffLine>& diff);

}  // namespace purrvale::check
