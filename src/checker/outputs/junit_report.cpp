/*
 * Writes checks as JUnit XML. write_suite turns one program's results into a testsuite with its
 * seed and repeat command as properties. write_case writes one testcase per check, with a failure
 * element where it differs. The two public writers wrap one suite, or one suite per program of a
 * class, in testsuites. Every name and text goes through xml_text before it lands in an attribute
 * or element.
 */
#include "checker/outputs/junit_report.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checker/judging/text_difference.hpp"
#include "checker/outputs/text_report.hpp"
#include "checker/outputs/xml_text.hpp"

namespace purrvale::check {
namespace {

// Gives three digits of milliseconds with leading zeros. Adding 1000 and dropping the first digit
// turns 45 ms into "045", giving "0.045", and 1234 ms into "1.234".
std::string seconds(std::chrono::milliseconds duration) {
    const auto count = duration.count();
    std::string fraction = std::to_string(1000 + count % 1000).substr(1);
    return std::to_string(count / 1000) + "." + fraction;
}

// Takes the hint first, then the first difference with both lines shown by visible, then the first
// problem, and "differs" when there is none of these.
std::string failure_message(const CheckResult& result) {
    const Judgement& judgement = result.judgement;
    if (!judgement.hint.empty()) {
        return judgement.hint;
    }
    if (judgement.difference) {
        return "First difference, line " + std::to_string(judgement.difference->line) +
               ", column " + std::to_string(judgement.difference->column) + ": expected " +
               visible(judgement.difference->expected_line,
                       judgement.difference->expected_line_left_out) +
               ", actual " +
               visible(judgement.difference->actual_line,
                       judgement.difference->actual_line_left_out);
    }
    return judgement.problems.empty() ? "differs" : judgement.problems.front();
}

void write_case(std::ostream& out, const CheckResult& result) {
    out << "    <testcase name=\"" << xml_text(result.name) << "\" classname=\"purrvale-check."
        << xml_text(kind_name(result.kind)) << "\" time=\"" << seconds(result.took) << "\"";
    // An agreeing case is one empty element with no children.
    if (result.judgement.agrees) {
        out << "/>\n";
        return;
    }
    // CI views show the message alone: the hint, or else the first difference.
    const std::string message = failure_message(result);
    // The body holds failure_text for the check, escaped as element text.
    out << ">\n      <failure message=\"" << xml_text(message) << R"(" type="differs">)"
        << xml_text(failure_text(result)) << "</failure>\n    </testcase>\n";
}

// One program's checks as a test suite.
void write_suite(std::ostream& out, const SuiteResult& suite, const CheckOptions& options,
                 const std::string& name) {
    // Named checks, then random sessions, in one list used both for the counts and for writing.
    std::vector<const CheckResult*> cases;
    for (const auto* results : {&suite.named, &suite.random}) {
        std::transform(results->begin(), results->end(), std::back_inserter(cases),
                       [](const CheckResult& result) { return &result; });
    }
    std::size_t failures = 0;
    std::chrono::milliseconds took{0};
    for (const CheckResult* result : cases) {
        failures += result->judgement.agrees ? 0 : 1;
        took += result->took;
    }
    // Sessions not run count among the tests and as skipped. errors is always 0 for a suite that
    // ran.
    out << "  <testsuite name=\"" << xml_text(name) << "\" tests=\""
        << cases.size() + suite.random_not_run << R"(" failures=")" << failures
        << R"(" errors="0" skipped=")" << suite.random_not_run << R"(" time=")" << seconds(took)
        << "\">\n"
        << "    <properties>\n"
        << R"(      <property name="seed" value=")" << options.seed << "\"/>\n"
        << R"(      <property name="repeat" value=")" << xml_text(repeat_command(options))
        << "\"/>\n"
        << "    </properties>\n";
    for (const CheckResult* result : cases) {
        write_case(out, *result);
    }
    // Every planned session past those run gets a skipped case. With 3 run of 10 planned, that is
    // sessions 4 to 10, all with the same not-run reason.
    for (std::size_t number = suite.random.size() + 1; number <= suite.random_planned(); ++number) {
        out << "    <testcase name=\"" << xml_text(random_session_name(number))
            << R"(" classname="purrvale-check.random" time="0.000">)"
            << "\n      <skipped message=\"" << xml_text(not_run_text(suite))
            << "\"/>\n    </testcase>\n";
    }
    out << "  </testsuite>\n";
}

}  // namespace

bool write_junit_report(const std::string& path, const SuiteResult& suite,
                        const CheckOptions& options) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
    write_suite(out, suite, options, "purrvale-check");
    out << "</testsuites>\n";
    return static_cast<bool>(out);
}

bool write_class_junit(const std::string& path, const std::vector<ProgramResult>& results,
                       const CheckOptions& options) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
    for (const ProgramResult& result : results) {
        CheckOptions one = options;
        one.program = result.program;
        // The suite takes the program's text as its name. It is written with options naming this
        // program, so its repeat property is its own.
        const std::string name = program_text(result.program);
        if (result.suite) {
            write_suite(out, *result.suite, one, name);
        } else {
            // A program with no suite gets one test case, start, with an error carrying its
            // start_error.
            out << "  <testsuite name=\"" << xml_text(name)
                << R"(" tests="1" failures="0" errors="1" skipped="0">)"
                   "\n"
                << "    <testcase name=\"start\" classname=\"purrvale-check\">\n"
                << "      <error message=\"" << xml_text("cannot be started: " + result.start_error)
                << "\"/>\n    </testcase>\n  </testsuite>\n";
        }
    }
    out << "</testsuites>\n";
    return static_cast<bool>(out);
}

}  // namespace purrvale::check
