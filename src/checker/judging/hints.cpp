#include "checker/judging/hints.hpp"

#include <vector>

#include "checker/judging/hints/end_hint.hpp"
#include "checker/judging/hints/hint_text.hpp"
#include "checker/judging/hints/known_patterns.hpp"
#include "checker/judging/hints/number_hint.hpp"
#include "checker/judging/hints/text_hint.hpp"
#include "checker/judging/hints/where_hint.hpp"

namespace purrvale::check {
namespace {

// A known mistake, with the way of rounding that gives the program's value where one does.
std::string known_mistake(const Failure& failure) {
    std::string hint = known_pattern_hint(failure);
    if (!hint.empty()) {
        if (const std::string rounding = rounding_hint(failure); !rounding.empty()) {
            hint += " " + rounding;
        }
    }
    return hint;
}

// What differs, from the first describer that explains it: first those that explain a difference
// whole by their nature, then the known mistakes, then what the pieces and numbers show.
std::string what_differs(const Failure& failure) {
    for (std::string (*describer)(const Failure&) :
         {exact_text_hint, known_mistake, spacing_hint, pieces_hint, number_difference_hint,
          hint_for_output_length}) {
        if (std::string hint = describer(failure); !hint.empty()) {
            return hint;
        }
    }
    return {};
}

// Where nothing else names it, the two texts at the difference in plain words.
std::string plainly(const Difference& difference) {
    const std::size_t at = difference.column - 1;
    const auto from = [at](std::string_view line) {
        return line.substr(std::min(at, line.size()));
    };
    return "Line " + std::to_string(difference.line) + " differs from column " +
           std::to_string(difference.column) + ": the shop writes " +
           quoted(from(difference.expected_line)) + ", the program " +
           quoted(from(difference.actual_line)) + ".";
}

}  // namespace

std::string hint_for(const Failure& failure) {
    if (std::string limit = hint_for_limit(failure.run, failure.actual == failure.expected);
        !limit.empty()) {
        return limit;
    }
    std::vector<std::string> parts{how_it_ended(failure)};
    if (failure.difference) {
        // A program that ended wrongly and wrote the shop's output up to there is explained by
        // its end; otherwise the difference needs its own words.
        const bool ended_early =
            !parts.front().empty() && starts_with(failure.expected, failure.actual);
        std::string what = ended_early ? std::string() : what_differs(failure);
        if (what.empty() && !ended_early) {
            what = plainly(*failure.difference);
        }
        parts.push_back(std::move(what));
        parts.push_back(where_it_differs(failure));
        if (ended_early && failure.run.end.signal) {
            parts.emplace_back(
                "What a program holds in its output buffer is lost when it crashes, so it may "
                "have got further than its output shows.");
        }
    }
    std::string hint;
    for (const std::string& part : parts) {
        if (!part.empty()) {
            hint += (hint.empty() ? "" : " ") + part;
        }
    }
    return hint;
}

}  // namespace purrvale::check
