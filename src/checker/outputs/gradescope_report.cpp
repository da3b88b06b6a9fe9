/*
 * Writes an autograder results file as JSON: the total score, the run time, an overall output and
 * one test for each scored check. write_gradescope_results looks up each scored check among the
 * suite's named checks. Any name it does not find there stands for the random sessions as a whole.
 * write_gradescope_unrun lists the same checks at zero, with the reason as the output. Both go
 * through write_results, which adds the top-level fields and writes the file.
 */
#include "checker/outputs/gradescope_report.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "checker/outputs/text_report.hpp"
#include "checker/util/name_pattern.hpp"

namespace purrvale::check {
namespace {

using nlohmann::json;

std::string visibility(const std::string& name, const AutograderView& view) {
    // A check whose name matches any hidden pattern is shown only after publishing; every other
    // check is visible at once.
    const bool hidden =
        std::any_of(view.hidden.begin(), view.hidden.end(),
                    [&](const auto& pattern) { return name_matches(pattern, name); });
    return hidden ? "after_published" : "visible";
}

bool write_results(const std::string& path, const json& tests, double score, double maximum,
                   const std::string& output, const AutograderView& view) {
    // The top level is always visible; only tests can be hidden. The execution time is the count
    // over 1000, so 2500 gives 2.5.
    const json results{{"score", score},
                       {"max_score", maximum},
                       {"execution_time", static_cast<double>(view.took.count()) / 1000.0},
                       {"output", output},
                       {"output_format", "text"},
                       {"test_output_format", "text"},
                       {"visibility", "visible"},
                       {"tests", tests}};
    std::ofstream out(path, std::ios::binary);
    // Two-space indent, with non-ASCII text written as it is; invalid UTF-8 in an output is
    // replaced rather than making dump throw.
    out << results.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
    return static_cast<bool>(out);
}

}  // namespace

bool write_gradescope_results(const std::string& path, const SuiteResult& suite,
                              const Points& points, const AutograderView& view) {
    json tests = json::array();
    for (const CheckPoints& check : points.checks) {
        const auto named = std::find_if(suite.named.begin(), suite.named.end(),
                                        [&](const CheckResult& r) { return r.name == check.name; });
        // A scored check with no named check of its name is taken to be the random sessions, which
        // pass only if every planned session agreed.
        const bool random = named == suite.named.end();
        const bool passed =
            random ? suite.random_agreeing() == suite.random_planned() : named->judgement.agrees;
        std::string output;
        // A passing named check gets empty output; a failing one carries its full failure text.
        if (!random && !passed) {
            output = failure_text(*named);
        } else if (random) {
            output = std::to_string(suite.random_agreeing()) + " of " +
                     std::to_string(suite.random_planned()) + " agree";
            // When the suite kept a shrunk failing session, that session's failure follows the
            // count after a blank line.
            if (suite.shrunk) {
                output += "; " + shrunk_text(*suite.shrunk) + ":\n\n" +
                          failure_text(suite.shrunk->result);
            }
        }
        tests.push_back({{"name", check.name},
                         {"score", check.score},
                         {"max_score", check.maximum},
                         {"status", passed ? "passed" : "failed"},
                         {"visibility", visibility(check.name, view)},
                         {"output", output}});
    }
    // The overall output is "All agree." or the list of differences.
    return write_results(
        path, tests, points.score, points.maximum,
        suite.all_agree() ? "All agree." : "Differences: " + differences_text(suite), view);
}

bool write_gradescope_unrun(const std::string& path, const std::string& why, const Points& missed,
                            const AutograderView& view) {
    json tests = json::array();
    // Every check is listed as failed with 0, and each keeps its maximum.
    std::transform(missed.checks.begin(), missed.checks.end(), std::back_inserter(tests),
                   [&](const CheckPoints& check) {
                       return json{{"name", check.name},
                                   {"score", 0},
                                   {"max_score", check.maximum},
                                   {"status", "failed"},
                                   {"visibility", visibility(check.name, view)},
                                   {"output", "not run"}};
                   });
    // The reason it never ran becomes the top-level output.
    return write_results(path, tests, 0, missed.maximum, why, view);
}

}  // namespace purrvale::check
