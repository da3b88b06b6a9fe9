#include "checker/outputs/gradescope_report.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

#include "checker/outputs/text_report.hpp"

namespace purrvale::check {

bool write_gradescope_results(const std::string& path, const SuiteResult& suite,
                              const Points& points) {
    using nlohmann::json;
    json tests = json::array();
    for (const CheckPoints& check : points.checks) {
        const auto named = std::find_if(suite.named.begin(), suite.named.end(),
                                        [&](const CheckResult& r) { return r.name == check.name; });
        const bool random = named == suite.named.end();
        const bool passed =
            random ? suite.random_agreeing() == suite.random_planned() : named->judgement.agrees;
        std::string output;
        if (!random && !passed) {
            output = failure_text(*named);
        } else if (random) {
            output = std::to_string(suite.random_agreeing()) + " of " +
                     std::to_string(suite.random_planned()) + " agree";
            if (suite.shrunk) {
                output += "; " + shrunk_text(*suite.shrunk) + ":\n\n" +
                          failure_text(suite.shrunk->result);
            }
        }
        tests.push_back({{"name", check.name},
                         {"score", check.score},
                         {"max_score", check.maximum},
                         {"status", passed ? "passed" : "failed"},
                         {"output", output}});
    }
    const json results{
        {"score", points.score},
        {"output", suite.all_agree() ? "All agree." : "Differences: " + differences_text(suite)},
        {"tests", tests}};
    std::ofstream out(path, std::ios::binary);
    out << results.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
    return static_cast<bool>(out);
}

}  // namespace purrvale::check
