#include "checker/judging/text_difference.hpp"

#include <algorithm>
#include <array>

namespace purrvale::check {
namespace {

constexpr std::size_t lines_before = 3;
constexpr std::size_t window = 8;  // lines compared from the first difference on
constexpr std::size_t lines_after = 2;

std::string line_at(std::string_view text, std::size_t start) {
    const std::size_t end = text.find('\n', start);
    return std::string(text.substr(start, end == std::string_view::npos ? end : end - start + 1));
}

std::vector<std::string> slice(const std::vector<std::string>& lines, std::size_t from,
                               std::size_t count) {
    const std::size_t begin = std::min(from, lines.size());
    const std::size_t end = std::min(from + count, lines.size());
    return {lines.begin() + static_cast<std::ptrdiff_t>(begin),
            lines.begin() + static_cast<std::ptrdiff_t>(end)};
}

// A line diff of two short runs of lines, by their longest common subsequence.
std::vector<std::string> diff_lines(const std::vector<std::string>& expected,
                                    const std::vector<std::string>& actual) {
    const std::size_t rows = expected.size();
    const std::size_t columns = actual.size();
    std::vector<std::size_t> common((rows + 1) * (columns + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& {
        return common[i * (columns + 1) + j];
    };
    for (std::size_t i = rows; i-- > 0;) {
        for (std::size_t j = columns; j-- > 0;) {
            at(i, j) = expected[i] == actual[j] ? at(i + 1, j + 1) + 1
                                                : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::vector<std::string> shown;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < rows || j < columns) {
        if (i < rows && j < columns && expected[i] == actual[j]) {
            shown.push_back("  " + visible(expected[i++]));
            ++j;
        } else if (i < rows && (j == columns || at(i + 1, j) >= at(i, j + 1))) {
            shown.push_back("- " + visible(expected[i++]));
        } else {
            shown.push_back("+ " + visible(actual[j++]));
        }
    }
    // Keep only a little of what both have after the last change.
    const auto last_change = std::find_if(shown.rbegin(), shown.rend(),
                                          [](const std::string& s) { return s[0] != ' '; });
    const auto keep = static_cast<std::size_t>(shown.rend() - last_change) + lines_after;
    shown.resize(std::min(shown.size(), keep));
    return shown;
}

}  // namespace

std::optional<Difference> first_difference(std::string_view expected, std::string_view actual) {
    const auto mismatch =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const auto offset = static_cast<std::size_t>(mismatch.first - expected.begin());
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
    difference.actual_line = line_at(actual, line_start);
    return difference;
}

std::string visible(std::string_view text) {
    constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string shown = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '"':
                shown += "\\\"";
                break;
            case '\\':
                shown += "\\\\";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7f) {
                    shown += "\\x";
                    shown += hex[byte >> 4U];
                    shown += hex[byte & 0xfU];
                } else {
                    shown += c;
                }
        }
    }
    return shown + "\"";
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        lines.push_back(line_at(text, start));
        start += lines.back().size();
    }
    return lines;
}

std::vector<std::string> context_diff(std::string_view expected, std::string_view actual,
                                      const Difference& difference) {
    const std::vector<std::string> expected_lines = split_lines(expected);
    const std::vector<std::string> actual_lines = split_lines(actual);
    const std::size_t first = difference.line - 1;
    const std::size_t from = first > lines_before ? first - lines_before : 0;
    std::vector<std::string> shown;
    for (std::size_t i = from; i < first && i < expected_lines.size(); ++i) {
        shown.push_back("  " + visible(expected_lines[i]));
    }
    const std::vector<std::string> changed =
        diff_lines(slice(expected_lines, first, window), slice(actual_lines, first, window));
    shown.insert(shown.end(), changed.begin(), changed.end());
    return shown;
}

}  // namespace purrvale::check
