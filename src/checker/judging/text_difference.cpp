/*
 * Finds where two outputs first differ and builds the short line diff a report shows around that
 * point. first_difference finds the byte, line and column of the difference. diff_around splits
 * both texts into lines, keeps the equal lines before the difference and the shared tail out of
 * the LCS table built by diff_lines, and caps that table's size. It then trims the result to a
 * screenful through diff_chunks and screenful; context_diff marks each row for printing.
 */
#include "checker/judging/text_difference.hpp"

#include <algorithm>
#include <array>

namespace purrvale::check {
namespace {

// Shared lines shown before the line of the first difference.
constexpr std::size_t lines_before = 3;
constexpr std::size_t rows_shown = 12;  // diff rows shown from the first difference on
// Shared lines kept after the last change shown.
constexpr std::size_t lines_after = 2;
// The middle parts of two outputs, between what they share at the start and at the end, are
// diffed whole when the table for it stays small; longer ones are diffed over their start.
constexpr std::size_t largest_table = std::size_t{4} << 20;
// Lines of each middle that are diffed when the table would pass largest_table; 401 by 401 entries
// stays well within it.
constexpr std::size_t long_window = 400;

std::string line_at(std::string_view text, std::size_t start) {
    const std::size_t end = text.find('\n', start);
    // Without a newline the line runs to the end of the text; npos as a length takes the rest.
    return std::string(text.substr(start, end == std::string_view::npos ? end : end - start + 1));
}

std::vector<std::string> slice(const std::vector<std::string>& lines, std::size_t from,
                               std::size_t count) {
    const std::size_t begin = std::min(from, lines.size());
    // from + count is clamped, so a slice past the end is empty rather than out of range.
    const std::size_t end = std::min(from + count, lines.size());
    return {lines.begin() + static_cast<std::ptrdiff_t>(begin),
            lines.begin() + static_cast<std::ptrdiff_t>(end)};
}

// A line diff by the longest common subsequence, of lines that start at line `first` (from 0)
// of both outputs.
std::vector<DiffLine> diff_lines(const std::vector<std::string>& expected,
                                 const std::vector<std::string>& actual, std::size_t first) {
    const std::size_t rows = expected.size();
    const std::size_t columns = actual.size();
    // common at (i, j) holds the LCS length of expected from i and actual from j. The extra row
    // and column are the zeros for empty suffixes, so a 3 by 2 middle needs a 4 by 3 table.
    std::vector<std::size_t> common((rows + 1) * (columns + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& {
        return common[i * (columns + 1) + j];
    };
    // Filled from the ends backwards, since each entry needs the entries below it and to its
    // right.
    for (std::size_t i = rows; i-- > 0;) {
        for (std::size_t j = columns; j-- > 0;) {
            at(i, j) = expected[i] == actual[j] ? at(i + 1, j + 1) + 1
                                                : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::vector<DiffLine> shown;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < rows || j < columns) {
        if (i < rows && j < columns && expected[i] == actual[j]) {
            // Line numbers count from 1 and are offset by first, the index in each whole output
            // where the slices begin.
            shown.push_back({DiffSide::both, expected[i], first + i + 1, first + j + 1});
            ++i;
            ++j;
        } else if (i < rows && (j == columns || at(i + 1, j) >= at(i, j + 1))) {
            shown.push_back({DiffSide::expected, expected[i], first + i + 1, 0});
            ++i;
        } else {
            shown.push_back({DiffSide::actual, actual[j], 0, first + j + 1});
            ++j;
        }
    }
    return shown;
}

// The first `rows_shown` rows of a diff, where a row is a line both have, or a line of each
// side of a change. Each change keeps its expected lines first, then its actual lines, so that
// a change cut short still shows both sides.
std::vector<DiffLine> screenful(const std::vector<DiffLine>& diff) {
    std::vector<DiffLine> shown;
    std::size_t rows = 0;
    for (const DiffChunk& chunk : diff_chunks(diff)) {
        if (rows == rows_shown) {
            break;
        }
        if (chunk.shared) {
            shown.push_back(*chunk.shared);
            ++rows;
            continue;
        }
        // A change counts as its longer side. For 3 expected and 5 actual lines with 4 rows left,
        // kept is 4: all 3 expected lines and 4 actual lines.
        const std::size_t kept = std::min(rows_shown - rows, chunk.rows());
        for (const auto* side : {&chunk.expected, &chunk.actual}) {
            shown.insert(shown.end(), side->begin(),
                         side->begin() + static_cast<std::ptrdiff_t>(std::min(kept, side->size())));
        }
        rows += kept;
    }
    return shown;
}

}  // namespace

std::optional<Difference> first_difference(std::string_view expected, std::string_view actual) {
    const auto mismatch =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    // The mismatch offset is the same in both texts, since it is counted across their shared
    // start.
    const auto offset = static_cast<std::size_t>(mismatch.first - expected.begin());
    // Equal only when both texts end together; one being a prefix of the other is a difference at
    // the shorter one's end.
    if (offset == expected.size() && offset == actual.size()) {
        return std::nullopt;
    }
    Difference difference;
    difference.offset = offset;
    const std::string_view before = expected.substr(0, offset);
    difference.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start =
        before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    difference.column = offset - line_start + 1;
    difference.expected_line = line_at(expected, line_start);
    // The line start lies inside the shared prefix, so it is the same position in the actual text.
    difference.actual_line = line_at(actual, line_start);
    return difference;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        lines.push_back(line_at(text, start));
        // Each line keeps its line end, so advancing by its size reaches the start of the next
        // line.
        start += lines.back().size();
    }
    return lines;
}

std::vector<DiffChunk> diff_chunks(const std::vector<DiffLine>& diff) {
    std::vector<DiffChunk> chunks;
    for (const DiffLine& line : diff) {
        if (line.side == DiffSide::both) {
            chunks.push_back({line, {}, {}});
            continue;
        }
        // Consecutive changed lines gather in one chunk until a shared line starts a new one.
        if (chunks.empty() || chunks.back().shared) {
            chunks.emplace_back();
        }
        (line.side == DiffSide::expected ? chunks.back().expected : chunks.back().actual)
            .push_back(line);
    }
    return chunks;
}

std::vector<DiffLine> diff_around(std::string_view expected, std::string_view actual,
                                  const Difference& difference) {
    const std::vector<std::string> expected_lines = split_lines(expected);
    const std::vector<std::string> actual_lines = split_lines(actual);
    // The lines before the difference line are equal in both outputs, so the diff starts at this
    // same index in each.
    const std::size_t first = difference.line - 1;
    // What both have at their ends, from the last line back, stays out of the diff's table.
    std::size_t shared_end = 0;
    // The shared tail stops short of the first lines, so it never overlaps the part already known
    // to be equal.
    while (shared_end + first < expected_lines.size() && shared_end + first < actual_lines.size() &&
           expected_lines[expected_lines.size() - 1 - shared_end] ==
               actual_lines[actual_lines.size() - 1 - shared_end]) {
        ++shared_end;
    }
    std::size_t expected_middle = expected_lines.size() - first - shared_end;
    std::size_t actual_middle = actual_lines.size() - first - shared_end;
    // A middle of 3000 by 2000 lines would need over six million entries, so each side is cut to
    // its first 400 lines.
    if ((expected_middle + 1) * (actual_middle + 1) > largest_table) {
        expected_middle = std::min(expected_middle, long_window);
        actual_middle = std::min(actual_middle, long_window);
    }
    std::vector<DiffLine> changed = diff_lines(slice(expected_lines, first, expected_middle),
                                               slice(actual_lines, first, actual_middle), first);
    // Only the first lines_after lines of the shared tail follow the diffed middle; their numbers
    // come from each output's own length.
    for (std::size_t i = 0; i < lines_after && i < shared_end; ++i) {
        const std::size_t expected_at = expected_lines.size() - shared_end + i;
        const std::size_t actual_at = actual_lines.size() - shared_end + i;
        changed.push_back(
            {DiffSide::both, expected_lines[expected_at], expected_at + 1, actual_at + 1});
    }
    // From the first difference on, a screenful, and a little of what both have after the last
    // change in it.
    changed = screenful(changed);
    const auto last_change = std::find_if(changed.rbegin(), changed.rend(), [](const DiffLine& l) {
        return l.side != DiffSide::both;
    });
    // Keeps at most lines_after rows after the last change. With no change among the rows,
    // last_change is rend and only the first lines_after rows stay.
    changed.resize(std::min(changed.size(),
                            static_cast<std::size_t>(changed.rend() - last_change) + lines_after));

    // Up to three lines before the difference, taken from expected; they are equal in actual, so
    // both line numbers are the same.
    const std::size_t from = first > lines_before ? first - lines_before : 0;
    std::vector<DiffLine> shown;
    for (std::size_t i = from; i < first && i < expected_lines.size(); ++i) {
        shown.push_back({DiffSide::both, expected_lines[i], i + 1, i + 1});
    }
    shown.insert(shown.end(), changed.begin(), changed.end());
    return shown;
}

std::vector<std::string> context_diff(std::string_view expected, std::string_view actual,
                                      const Difference& difference) {
    std::vector<std::string> shown;
    for (const DiffLine& line : diff_around(expected, actual, difference)) {
        using std::string_view_literals::operator""sv;
        const std::string_view mark = line.side == DiffSide::both       ? "  "sv
                                      : line.side == DiffSide::expected ? "- "sv
                                                                        : "+ "sv;
        shown.push_back(std::string(mark) + visible(line.text));
    }
    return shown;
}

}  // namespace purrvale::check
