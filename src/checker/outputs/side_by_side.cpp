/*
 * Lays a line diff out as rows of expected beside actual, and marks within paired lines the bytes
 * that differ. Each shared line becomes one unmarked row. In a run of changes, the i-th lines of
 * each side share a row.
 */
#include "checker/outputs/side_by_side.hpp"

#include <algorithm>

namespace purrvale::check {

// Traced: "cost 12.50" against "cost 1250" share the prefix "cost 12" (7 bytes), then "50" at the
// end of what is left, so expected marks [7, 8) and actual marks [7, 7). The suffix is sought only
// after the prefix, so end is never below begin.
std::pair<Marked, Marked> differing_bytes(std::string_view expected, std::string_view actual) {
    const auto start = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
        expected.begin());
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
    const auto side_line = [](const DiffLine& line, std::size_t number) {
        return SideLine{number, line.text, std::nullopt};
    };
    std::vector<SideBySideRow> rows;
    for (const DiffChunk& chunk : diff_chunks(diff)) {
        if (chunk.shared) {
            rows.push_back({side_line(*chunk.shared, chunk.shared->expected_number),
                            side_line(*chunk.shared, chunk.shared->actual_number), false});
            continue;
        }
        for (std::size_t i = 0; i < chunk.rows(); ++i) {
            SideBySideRow row;
            row.differs = true;
            if (i < chunk.expected.size()) {
                row.expected = side_line(chunk.expected[i], chunk.expected[i].expected_number);
            }
            if (i < chunk.actual.size()) {
                row.actual = side_line(chunk.actual[i], chunk.actual[i].actual_number);
            }
            // A line with nothing beside it keeps no mark.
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
