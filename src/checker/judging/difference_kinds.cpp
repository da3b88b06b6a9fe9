/*
 * Finds which tolerable kinds of difference explain a mismatch by normalizing both texts under
 * combinations of passes and taking the smallest combination under which they agree. passed_over
 * applies the chosen passes line by line. kinds_of_difference first rejects runs that did not end
 * cleanly or are too large. It then tries combinations in order of size and maps the bits of the
 * first match to names from difference_kinds.
 */
#include "checker/judging/difference_kinds.hpp"

#include <algorithm>
#include <cstddef>

#include "checker/util/letter_case.hpp"

namespace purrvale::check {
namespace {

// 1 MiB: larger outputs or expectations are not examined, which bounds the work of the repeated
// normalizations.
constexpr std::size_t largest_compared = std::size_t{1} << 20U;

// The bits are in the order of the first four entries of difference_kinds, so bit i names
// kinds[i].
enum Pass : unsigned {
    trailing = 1U,
    inner = 2U,
    letter_case = 4U,
    blank_lines = 8U,
};

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The text with what `passes` passes over taken out, line by line.
std::string passed_over(std::string_view text, unsigned passes) {
    std::string out;
    out.reserve(text.size());
    // Using <= yields a final empty line after a closing '\n', and a '\n' is put back only after
    // lines that had one: "a\n\nb" with blank_lines gives "a\nb".
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line(text.substr(at, end - at));
        // Leading blanks are dropped and each run of blanks becomes one space: "  a \t b  " gives
        // "a b ", which the trailing step then makes "a b".
        if ((passes & inner) != 0) {
            std::string collapsed;
            for (const char c : line) {
                if (!blank(c)) {
                    collapsed += c;
                } else if (!collapsed.empty() && collapsed.back() != ' ') {
                    collapsed += ' ';
                }
            }
            line = collapsed;
        }
        if ((passes & (trailing | inner)) != 0) {
            while (!line.empty() && blank(line.back())) {
                line.pop_back();
            }
        }
        if ((passes & letter_case) != 0) {
            line = lower_case(line);
        }
        // Tested after the other passes, so a line holding only blanks counts as blank only when
        // trailing or inner is also on.
        const bool keep = (passes & blank_lines) == 0 || !line.empty();
        if (keep) {
            out += line;
            if (end < text.size()) {
                out += '\n';
            }
        }
        at = end + 1;
    }
    return out;
}

}  // namespace

const std::vector<DifferenceKind>& difference_kinds() {
    // The order matters: the first four entries line up with the Pass bits, and stderr is taken by
    // index 4 below.
    static const std::vector<DifferenceKind> kinds{
        {"trailing-blanks", "blanks at the ends of lines"},
        {"white-space", "white space inside lines"},
        {"letter-case", "letter case"},
        {"blank-lines", "blank lines"},
        {"stderr", "lines on standard error"},
    };
    return kinds;
}

std::optional<std::vector<std::string>> kinds_of_difference(std::string_view expected,
                                                            const RunReport& run,
                                                            Compared compared) {
    const bool whole = compared == Compared::whole;
    // Only runs that finished on their own pass; a nonzero exit status is allowed only when just
    // the beginning is compared.
    const bool ended_right = !run.timed_out && !run.hung_like_before && !run.end.signal &&
                             (run.end.exit_status == 0 || !whole) && !run.limits.any() &&
                             !run.output_capped && !run.over_limit && !run.left_processes &&
                             !run.input_refused && !run.stopped_reading && !run.end.sandbox_failed;
    if (!ended_right || run.out.size() > largest_compared || expected.size() > largest_compared ||
        run.out_left_out != 0) {
        return std::nullopt;
    }
    // The fewest passes first; white space inside lines passes over blanks at their ends too.
    std::vector<unsigned> tries;
    // All 16 combinations, stable-sorted by bit count, so ties keep numeric order: 0, then 1, 2,
    // 4, 8, then 3, 5, 6, 9, 10, 12, and so on.
    for (unsigned passes = 0; passes < 16; ++passes) {
        tries.push_back(passes);
    }
    const auto count = [](unsigned passes) {
        unsigned bits = 0;
        for (; passes != 0; passes &= passes - 1) {
            ++bits;
        }
        return bits;
    };
    std::stable_sort(tries.begin(), tries.end(),
                     [&](unsigned a, unsigned b) { return count(a) < count(b); });
    for (const unsigned passes : tries) {
        // inner already trims line ends, so adding trailing changes nothing: 3 would match exactly
        // where 2 does.
        if ((passes & inner) != 0 && (passes & trailing) != 0) {
            continue;
        }
        const std::string shop = passed_over(expected, passes);
        const std::string program = passed_over(run.out, passes);
        // In the open mode the program's normalized output need only begin with the expected:
        // "a\nb" matches "a\nb\nc".
        if (whole ? shop != program : program.compare(0, shop.size(), shop) != 0) {
            continue;
        }
        std::vector<std::string> kinds;
        const std::vector<DifferenceKind>& all = difference_kinds();
        for (std::size_t bit = 0; bit < 4; ++bit) {
            if ((passes & (1U << bit)) != 0) {
                kinds.emplace_back(all[bit].option);
            }
        }
        // Standard error counts as a difference only in a whole comparison.
        if (whole && (!run.err.empty() || run.err_left_out != 0)) {
            kinds.emplace_back(all[4].option);
        }
        // With no passes and no stderr the outputs already agree, so the failure is not one of
        // these kinds.
        if (kinds.empty()) {
            return std::nullopt;  // it differs in some other way
        }
        return kinds;
    }
    return std::nullopt;
}

}  // namespace purrvale::check
