/*
 * Counts how many programs failed each named check and draws those counts as horizontal bars in an
 * SVG string. failures_by_check keeps the checks in the order it first meets them across the
 * programs, drops those nobody failed, and sorts stably by count. failure_chart_svg then gives
 * each check a fixed-height row with its label, its bar and its count. Programs that could not be
 * started add nothing to any count.
 */
#include "checker/outputs/failure_chart.hpp"

#include <algorithm>

#include "checker/outputs/xml_text.hpp"

namespace purrvale::check {
namespace {

// Sizes in pixels: the longest bar leaves room after it for the count; each row holds a label line
// above a 12-pixel bar.
constexpr std::size_t chart_width = 340;
constexpr std::size_t longest_bar = 290;
constexpr std::size_t row_height = 36;

}  // namespace

std::vector<CheckFailures> failures_by_check(const std::vector<ProgramResult>& results) {
    std::vector<CheckFailures> failures;
    for (const ProgramResult& result : results) {
        if (!result.suite) {
            continue;
        }
        for (const CheckResult& check : result.suite->named) {
            // A linear search keeps the checks in the order first met, and the stable sort keeps
            // that order among equal counts.
            auto counted =
                std::find_if(failures.begin(), failures.end(),
                             [&](const CheckFailures& f) { return f.check == check.name; });
            if (counted == failures.end()) {
                // A check is recorded with 0 even when it agrees, so that later programs add to
                // the same entry.
                failures.push_back({check.name, 0});
                counted = failures.end() - 1;
            }
            counted->programs += check.judgement.agrees ? 0 : 1;
        }
    }
    failures.erase(std::remove_if(failures.begin(), failures.end(),
                                  [](const CheckFailures& f) { return f.programs == 0; }),
                   failures.end());
    std::stable_sort(
        failures.begin(), failures.end(),
        [](const CheckFailures& a, const CheckFailures& b) { return a.programs > b.programs; });
    return failures;
}

std::string failure_chart_svg(const std::vector<CheckFailures>& failures, std::size_t programs) {
    // Height is rows times 36 plus 4: three checks give 112.
    const std::string height = std::to_string(failures.size() * row_height + 4);
    const std::string width = std::to_string(chart_width);
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" class="chart" width=")" + width +
                      "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                      R"(" role="img" aria-label="Programs that failed each named check">)";
    for (std::size_t i = 0; i < failures.size(); ++i) {
        const std::size_t top = i * row_height;
        // The bar is the failing share of 290 pixels in integer arithmetic, never under 2: 3 of 40
        // programs give 290*3/40 = 21. A count of 0 programs is taken as 1.
        const std::size_t bar = std::max<std::size_t>(
            2, longest_bar * failures[i].programs / std::max<std::size_t>(programs, 1));
        svg += R"(<text x="0" y=")" + std::to_string(top + 13) + R"(" font-size="12">)" +
               xml_text(failures[i].check) + "</text>";
        svg += R"(<rect x="0" y=")" + std::to_string(top + 18) + "\" width=\"" +
               std::to_string(bar) + R"(" height="12" fill="#c0392b"><title>)" +
               xml_text(failures[i].check) + ": " + std::to_string(failures[i].programs) + " of " +
               std::to_string(programs) + "</title></rect>";
        // The count label sits 6 pixels past the end of the bar.
        svg += "<text x=\"" + std::to_string(bar + 6) + "\" y=\"" + std::to_string(top + 29) +
               R"(" font-size="12" class="count">)" + std::to_string(failures[i].programs) +
               "</text>";
    }
    return svg + "</svg>";
}

}  // namespace purrvale::check
