// Each format's writer, on a suite made here: what it must hold of every check, and where it
// must stop, without running a program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "checker/judging/expected_output.hpp"
#include "checker/judging/judgement.hpp"
#include "checker/outputs/junit_report.hpp"
#include "checker/outputs/text_report.hpp"
#include "checker_command.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::scratch_directory;

// A check that ran the shop's own output for `input`, or something else where it must differ.
CheckResult check_of(const std::string& name, CheckKind kind, const std::string& input,
                     bool agrees) {
    CheckResult result;
    result.name = name;
    result.kind = kind;
    result.input = input;
    result.run.end.exit_status = 0;
    result.run.out = agrees ? expected_output(input, true) : "something else\n";
    result.judgement = judge(input, result.run, DetailsMode::on, std::chrono::milliseconds(2000));
    return result;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Every named check, agreeing or not, is a test case, and every random session, those not run
// as skipped ones.
TEST(JunitWriter, HoldsATestCaseForEveryCheckAndSession) {
    SuiteResult suite;
    suite.named = {check_of("quits at once", CheckKind::named, "q\n\n", true),
                   check_of("adds cat food", CheckKind::named, "a f 2\nq\n\n", false),
                   check_of("on a terminal: quit", CheckKind::terminal, "q\n\n", true)};
    suite.random = {check_of("random session 1", CheckKind::random, "q\n\n", true)};
    suite.random_not_run = 2;
    CheckOptions options;
    options.program = {"./shop"};
    const fs::path file = scratch_directory("junit-writer.xml");
    ASSERT_TRUE(write_junit_report(file.string(), suite, options));
    const std::string xml = read_file(file);
    EXPECT_EQ(count_of(xml, "<testcase "), 6U) << xml;
    for (const char* name : {"quits at once", "adds cat food", "on a terminal: quit",
                             "random session 1", "random session 2", "random session 3"}) {
        EXPECT_NE(xml.find("name=\"" + std::string(name) + "\""), std::string::npos) << name;
    }
    EXPECT_EQ(count_of(xml, "<failure "), 1U);
    EXPECT_EQ(count_of(xml, "<skipped "), 2U);
    fs::remove(file);
}

// The numbers of the typed lines a report shows: each on a line of its own, indented, then two
// blanks and the line quoted.
std::vector<std::size_t> typed_line_numbers(const std::string& text) {
    std::vector<std::size_t> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t digits = line.find_first_not_of(' ');
        if (digits == 0 || digits == std::string::npos) {
            continue;
        }
        const std::size_t end = line.find_first_not_of("0123456789", digits);
        if (end == digits || end == std::string::npos || line.compare(end, 3, "  \"") != 0) {
            continue;
        }
        numbers.push_back(std::stoul(line.substr(digits, end - digits)));
    }
    return numbers;
}

// What was typed is shown a numbered line each, as far as the most a report shows, and the
// rest counted.
TEST(TextWriter, ShowsTheTypedLinesAsFarAsItsLimitAndCountsTheRest) {
    for (const std::size_t lines : {std::size_t{1}, most_typed_lines - 1, most_typed_lines,
                                    most_typed_lines + 1, most_typed_lines + 5}) {
        std::string input;
        for (std::size_t i = 0; i + 2 < lines; ++i) {
            input += "x\n";
        }
        input += lines >= 2 ? "q\n\n" : "q\n";
        const CheckResult failing = check_of("typing", CheckKind::named, input, false);
        std::ostringstream out;
        write_failure_at_once(out, failing, CheckOptions{}, ReportStyle{});
        const std::string text = out.str();
        const std::vector<std::size_t> shown = typed_line_numbers(text);
        const std::size_t typed = std::min(lines, most_typed_lines);
        EXPECT_EQ(shown.size(), typed) << lines << " lines:\n" << text;
        EXPECT_EQ(shown.empty() ? 0 : shown.back(), typed) << lines;
        const std::string more = "... and " + std::to_string(lines - typed) + " lines more";
        EXPECT_EQ(text.find(more) != std::string::npos, lines > most_typed_lines) << text;
    }
}

}  // namespace
}  // namespace purrvale::check
