/*
 * Lays a line diff out as two columns: each unchanged line fills both sides of one row, and each
 * run of changed lines is paired row by row, expected beside actual. Where a row has a line on
 * both sides, differing_bytes marks the stretch between their shared start and shared end, so only
 * that stretch needs highlighting.
 */
#include "checker/reports/side_by_side.hpp"

#include <algorithm>

namespace purrvale::check {

// Example: "abcef" against "abXYZef" share a start of 2, and the rests "cef" and "XYZef" share an
// end of 2, giving Marked{2, 3} and Marked{2, 5}. Equal texts give an empty mark at their end.
std::pair<Marked, Marked> differing_bytes(std::string_view expected, std::string_view actual) {
    const auto start = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
        expected.begin());
    // The shared end is sought only past the shared start, so marks never run backwards. For "aa"
    // against "aaa" the start is 2 and the rests "" and "a" share no end, giving {2, 2} and {2,
    // 3}.
    const std::string_view expected_rest = expected.substr(start);
    const std::string_view actual_rest = actual.substr(start);
    const auto shared_end =
        static_cast<std::size_t>(std::mismatch(expected_rest.rbegin(), expected_rest.rend(),
                                               actual_rest.rbegin(), actual_rest.rend())
                                     .first -
                                 expected_rest.rbegin());
    return {Marked{start, expected.size() - shared_end}, Marked{start, actual.size() - shared_end}};
}

std::vector<SideBySideRow> side_by_side(const std::vector<DiffLine>& diff) {
    std::vector<SideBySideRow> rows;
    for (auto at = diff.begin(); at != diff.end();) {
        if (at->side == DiffSide::both) {
            rows.push_back({SideLine{at->expected_number, at->text, std::nullopt},
                            SideLine{at->actual_number, at->text, std::nullopt}, false});
            ++at;
            continue;
        }
        // A change runs up to the next unchanged line. Its expected and actual lines may be
        // interleaved, so they are split into two lists that keep their order.
        const auto change_end = std::find_if(
            at, diff.end(), [](const DiffLine& line) { return line.side == DiffSide::both; });
        std::vector<SideLine> expected;
        std::vector<SideLine> actual;
        for (; at != change_end; ++at) {
            if (at->side == DiffSide::expected) {
                expected.push_back({at->expected_number, at->text, std::nullopt});
            } else {
                actual.push_back({at->actual_number, at->text, std::nullopt});
            }
        }
        // Example: three expected lines against one actual line give three differing rows. Only
        // the first row has both sides and byte marks; the other two have only an expected side.
        for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
            SideBySideRow row;
            row.differs = true;
            if (i < expected.size()) {
                row.expected = expected[i];
            }
            if (i < actual.size()) {
                row.actual = actual[i];
            }
            if (row.expected && row.actual) {
                const auto [in_expected, in_actual] =
                    differing_bytes(row.expected->text, row.actual->text);
                row.expected->marked = in_expected;
                row.actual->marked = in_actual;
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace purrvale::check
