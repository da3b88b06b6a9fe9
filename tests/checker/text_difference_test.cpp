/*
 * Tests of the judging layer's text comparisons. first_difference finds where expected and actual
 * output part, visible quotes a line with what can't be seen escaped, and context_diff lays out
 * the lines around that place, each marked by which side has it. hint_for turns a Failure into a
 * hint that names a common mistake. The difference from first_difference is what context_diff and
 * each Failure are built from, so it is always computed first. One test runs the system diff
 * program on temporary files and compares its count of changed lines with context_diff's.
 */
#include "checker/judging/text_difference.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "checker/judging/hints.hpp"

namespace purrvale::check {
namespace {

TEST(FirstDifference, FindsLineAndColumnAndBothLines) {
    const auto difference = first_difference("one\ntwo\nthree\n", "one\ntwx\nthree\n");
    ASSERT_TRUE(difference);
    // Line and column count from 1: the mismatch is the third character of the second line, "x"
    // against "o".
    EXPECT_EQ(difference->line, 2U);
    EXPECT_EQ(difference->column, 3U);
    // offset counts bytes from 0 over the whole text: "one\n" is 4 bytes, plus 2 into "two", gives
    // 6.
    EXPECT_EQ(difference->offset, 6U);
    // Both lines are given with their line end, when they have one.
    EXPECT_EQ(difference->expected_line, "two\n");
    EXPECT_EQ(difference->actual_line, "twx\n");

    // Equal texts give no difference at all.
    EXPECT_FALSE(first_difference("same\n", "same\n"));
    // Actual output that stops before its last line end still differs, at the place where the end
    // is missing.
    const auto shorter = first_difference("one\ntwo\n", "one\ntwo");
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->line, 2U);
    // Column 4 is one past "two", where expected has the line feed and actual has nothing; the
    // actual line is given without an end.
    EXPECT_EQ(shorter->column, 4U);
    EXPECT_EQ(shorter->actual_line, "two");
}

TEST(Visible, ShowsWhatCannotBeSeen) {
    // visible wraps the text in double quotes and writes a line feed as \n, while a blank stays as
    // it is.
    EXPECT_EQ(visible("a b\n"), "\"a b\\n\"");
    // A carriage return is shown as \r, so a CR LF line end can be told apart from LF.
    EXPECT_EQ(visible("end \r\n"), "\"end \\r\\n\"");
    // A tab becomes \t, a quote and a backslash each get a backslash before them, and other bytes
    // that can't be printed become \x and two hex digits.
    EXPECT_EQ(visible("\t\"\\\x1b\xff"), "\"\\t\\\"\\\\\\x1b\\xff\"");
    // A megabyte on one line is shown as its start and a count.
    const std::string line(std::size_t{1} << 20, '\0');
    std::string start;
    // Only the first most_shown_bytes bytes are shown, each one escaped.
    for (std::size_t i = 0; i < most_shown_bytes; ++i) {
        start += "\\x00";
    }
    // The rest is given as a count of bytes: for this line that is 1048576 minus most_shown_bytes.
    EXPECT_EQ(visible(line), "\"" + start + "\" and " +
                                 std::to_string(line.size() - most_shown_bytes) + " bytes more");
}

TEST(ContextDiff, MarksWhatEachSideHas) {
    // Six lines that differ only in the fourth.
    const std::string expected = "a\nb\nc\nd\ne\nf\n";
    const std::string actual = "a\nb\nc\nD\ne\nf\n";
    const auto difference = first_difference(expected, actual);
    ASSERT_TRUE(difference);
    const std::vector<std::string> shown = context_diff(expected, actual, *difference);
    // An unchanged line starts with two blanks, a line only expected has starts with "- ", and a
    // line only actual has starts with "+ "; each is shown through visible. Here all six lines are
    // near enough to the difference to be shown.
    const std::vector<std::string> wanted{"  \"a\\n\"", "  \"b\\n\"", "  \"c\\n\"", "- \"d\\n\"",
                                          "+ \"D\\n\"", "  \"e\\n\"", "  \"f\\n\""};
    EXPECT_EQ(shown, wanted);

    // A line missing from actual is shown as taken away, with nothing added in its place.
    const auto missing = first_difference("a\nb\nc\n", "a\nc\n");
    ASSERT_TRUE(missing);
    const std::vector<std::string> dropped{"  \"a\\n\"", "- \"b\\n\"", "  \"c\\n\""};
    EXPECT_EQ(context_diff("a\nb\nc\n", "a\nc\n", *missing), dropped);
}

// The diff's changes are as few as diff(1) finds: the same count of lines taken away and added,
// also where the outputs repeat lines, as the basket statement does.
TEST(ContextDiff, ChangesAsFewAsDiffFinds) {
    // A four-line basket statement, repeated in the cases below so that a line can match in more
    // than one place.
    const std::string statement =
        "Your shopping basket contains:\n  5 cat food   $ 17.50\n"
        "  0 cat litter    0.00\n  0 cat toys      0.00\n";
    const std::string prompt = "Enter A to add to order: \n";
    const std::string closing = "\n\n\nPress Enter to end.\n";
    // Each pair is expected and then actual: a whole statement missing between prompts, a
    // statement and an empty line missing, three lines changed apart, two lines repeated and
    // shifted, and two lines at the end that only actual has.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Welcome.\n" + prompt + statement + prompt + statement + prompt + "Order cancelled.\n",
         "Welcome.\n" + prompt + statement + prompt + prompt + "Order cancelled.\n"},
        {"Welcome.\n" + statement + "\n" + statement + prompt + "Order cancelled.\n" + closing,
         "Welcome.\n" + statement + prompt + "Order cancelled.\n" + closing},
        {"a\nb\nc\nd\ne\nf\ng\n", "a\nx\nc\ny\ne\nf\nz\n"},
        {"a\nb\na\nb\na\nb\n", "b\na\nb\na\n"},
        {"one\ntwo\n", "one\ntwo\nthree\nfour\n"},
    };
    for (const auto& [expected, actual] : cases) {
        const auto difference = first_difference(expected, actual);
        ASSERT_TRUE(difference);
        const std::vector<std::string> shown = context_diff(expected, actual, *difference);
        // Counts the shown lines that start with the given mark.
        const auto marked = [&](char mark) {
            return std::count_if(shown.begin(), shown.end(),
                                 [&](const std::string& line) { return line[0] == mark; });
        };
        // The process id in the name keeps test runs that happen at the same time from sharing
        // files.
        const std::string base =
            ::testing::TempDir() + "/purrvale-diff-" + std::to_string(getpid());
        std::ofstream(base + ".expected", std::ios::binary) << expected;
        std::ofstream(base + ".actual", std::ios::binary) << actual;
        // diff exits nonzero when the files differ, so the only status asserted against is -1,
        // where the command could not be run at all.
        const std::string command =
            "diff " + base + ".expected " + base + ".actual >" + base + ".diff";
        ASSERT_NE(std::system(command.c_str()), -1);
        std::ifstream diff(base + ".diff");
        std::ptrdiff_t taken = 0;
        std::ptrdiff_t added = 0;
        // In diff's normal output, lines from the first file start with "< " and lines from the
        // second with "> "; its other lines are headers and separators.
        for (std::string line; std::getline(diff, line);) {
            // rfind from position 0 matches only at the start, so this is a prefix test.
            taken += line.rfind("< ", 0) == 0;
            added += line.rfind("> ", 0) == 0;
        }
        // The counts of lines taken away and added must equal diff's own counts.
        EXPECT_EQ(marked('-'), taken) << expected;
        EXPECT_EQ(marked('+'), added) << expected;
        // The three files are removed after each case, before the next case writes the same names
        // again.
        for (const char* end : {".expected", ".actual", ".diff"}) {
            std::remove((base + end).c_str());
        }
    }
}

// One hint case: a name for the test, the two outputs, a piece of text the hint must contain, and
// the typed input.
struct HintCase {
    const char* what;
    std::string expected;
    std::string actual;
    const char* hint;  // a part of the hint
    // The input defaults to empty, and no case below sets it.
    std::string input = "";
};

// Lets gtest print a case by its name wherever it shows a parameter.
std::ostream& operator<<(std::ostream& out, const HintCase& c) {
    return out << c.what;
}

class Hints : public ::testing::TestWithParam<HintCase> {};

TEST_P(Hints, NameTheCommonMistake) {
    const HintCase& c = GetParam();
    const RunReport run{c.actual, "", {0, std::nullopt}};
    // hint_for gets the difference that first_difference finds for this very pair of outputs.
    const std::string hint = hint_for(
        Failure{c.expected, c.actual, run, first_difference(c.expected, c.actual), true, c.input});
    // Only a part of the hint is checked, so the wording around that part is free to change.
    EXPECT_NE(hint.find(c.hint), std::string::npos) << c.what << ": " << hint;
}

// Pieces of a basket statement shared by the cases: food_line has a quantity 3 wide and an amount
// 6 wide after the dollar sign, and the narrow cases each break one of these widths.
const std::string basket = "Your shopping basket contains:\n";
const std::string food_line = "  2 cat food   $  7.00\n";
const std::string rest =
    "  0 cat litter    0.00\n  0 cat toys      0.00\nOrder total is $  7.00.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Hints,
    ::testing::Values(
        HintCase{"narrow amount", basket + food_line + rest,
                 basket + "  2 cat food   $ 7.00\n" + rest, "not 6 wide"},
        HintCase{"narrow quantity", basket + food_line + rest,
                 basket + " 2 cat food   $  7.00\n" + rest, "not 3 wide"},
        HintCase{"trailing blank", "Order total is $  7.00.\nmore\n",
                 "Order total is $  7.00. \nmore\n", "trailing blank"},
        HintCase{"line end missing", basket + food_line + rest + "\nMinimum monthly payment\n",
                 basket + food_line + rest + "Minimum monthly payment\n", "line end missing"},
        HintCase{"line end doubled", "Welcome to Purrvale Online.\n\nEnter A",
                 "Welcome to Purrvale Online.\n\n\nEnter A", "line end too many"},
        HintCase{"an empty line missing after an empty line",
                 "You will have to make 3 payment(s).\n\n\n\nPress Enter to end.\n",
                 "You will have to make 3 payment(s).\n\n\nPress Enter to end.\n",
                 "line end missing after \"You will have to make 3 payment(s).\" and the 2 "
                 "empty lines after it"},
        HintCase{"the details expected, and neither notice nor schedule printed",
                 "This version of the sample program prints payment details.\nx\n"
                 "interest =   0.00, principle =   5.00, balance =   6.00.\n"
                 "\nTotal amount owed, including interest, is $11.11.\n",
                 "x\n\nTotal amount owed, including interest, is $11.11.\n", "neither"},
        HintCase{"interest a cent off",
                 "interest =   0.02, principle =   1.09, balance =   0.00.\n",
                 "interest =   0.01, principle =   1.09, balance =   0.00.\n",
                 "cent off in the interest"},
        HintCase{"minimum a cent off",
                 "Order total is $150.30.\nMinimum monthly payment is $3.01.\n",
                 "Order total is $150.30.\nMinimum monthly payment is $3.00.\n",
                 "cent off in the minimum"},
        HintCase{"minimum without floor",
                 "Order total is $  7.00.\n\nMinimum monthly payment is $3.00.\n",
                 "Order total is $  7.00.\n\nMinimum monthly payment is $0.14.\n", "no floor"},
        HintCase{"minimum above the total",
                 "Order total is $  2.20.\n\nMinimum monthly payment is $2.20.\n",
                 "Order total is $  2.20.\n\nMinimum monthly payment is $3.00.\n",
                 "never more than the order total"},
        HintCase{"a decimal comma", "Order total is $ 11.00.\nMinimum monthly payment is $3.00.\n",
                 "Order total is $ 11,00.\nMinimum monthly payment is $3,00.\n", "decimal comma"},
        HintCase{"payments off by one", "You will have to make 3 payment(s).\n",
                 "You will have to make 2 payment(s).\n", "off by one"},
        HintCase{"prompt text",
                 "\nEnter A to add to order, D to delete, C to go to checkout, or Q to quit: ",
                 "\nEnter A to add to order, D to delete, C to checkout, or Q to quit: ",
                 "prompt's text"},
        HintCase{"message text", "Unknown command.  Please try again.\n",
                 "Unknown command. Please try again.\n", "message's text"},
        HintCase{"CR LF", "Welcome to Purrvale Online.\n", "Welcome to Purrvale Online.\r\n",
                 "CR LF"},
        HintCase{"details half on",
                 "This version of the sample program prints payment details.\nx\ninterest = 1\n"
                 "Total amount owed\n",
                 "This version of the sample program prints payment details.\nx\n"
                 "Total amount owed\n",
                 "no schedule lines"},
        HintCase{"output cut short", "one\ntwo\nthree\n", "one\ntw", "stops early"}),
    [](const auto& test_case) {
        // gtest allows only letters, digits and underscores in a test's name, so every other
        // character of what becomes '_'; "CR LF" becomes "CR_LF".
        std::string name;
        for (const char c : std::string(test_case.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

TEST(Hints, ForRunsThatDoNotEndWell) {
    // Each of these run reports differs from the default in one thing: it timed out, its output
    // was capped, or it has a nonzero exit status.
    RunReport waits;
    waits.timed_out = true;
    // A run that timed out gets a hint about a pause.
    EXPECT_NE(hint_for(Failure{"x", "", waits, first_difference("x", ""), false, ""}).find("pause"),
              std::string::npos);
    RunReport floods;
    floods.output_capped = true;
    // A run whose output was capped gets a hint about output without end.
    EXPECT_NE(hint_for(Failure{"x", "yyy", floods, first_difference("x", "yyy"), false, ""})
                  .find("without end"),
              std::string::npos);
    RunReport fails;
    fails.end.exit_status = 3;
    // The outputs are equal, so there is no difference; the hint comes from exit status 3 alone
    // and asks for exit status 0.
    EXPECT_NE(hint_for(Failure{"x", "x", fails, std::nullopt, false, ""}).find("exit status 0"),
              std::string::npos);
}

}  // namespace
}  // namespace purrvale::check
