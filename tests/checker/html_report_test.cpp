// The pieces of the page: program text shown as text with what cannot be seen made visible, the
// expected and actual output set side by side with their differing bytes marked, and the
// class's failures counted for the chart.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "checker/outputs/failure_chart.hpp"
#include "checker/outputs/html_text.hpp"
#include "checker/outputs/side_by_side.hpp"

namespace purrvale::check {
namespace {

// Builds a test name gtest accepts from the case's description by turning every byte that is not a
// letter or digit into '_', so "a word changed" becomes "a_word_changed"; the cast keeps bytes
// above 127 from reaching isalnum as negative values.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char c : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

// One line of output, the half-open byte range to mark in it (if any), and the exact markup
// html_line must produce for it.
struct LineCase {
    const char* what;
    std::string line;
    std::optional<Marked> marked;
    std::string html;
};

// Prints only the description, so a failing case is named rather than dumping its raw bytes.
std::ostream& operator<<(std::ostream& out, const LineCase& c) {
    return out << c.what;
}

class HtmlLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(HtmlLine, ShowsAnyBytesAsTextWithTheInvisibleMadeVisible) {
    EXPECT_EQ(html_line(GetParam().line, GetParam().marked), GetParam().html);
}

// The markers html_line draws: ↵ for a line end, ∅ where the line has no final newline, and · for
// each blank, but only for blanks at the end of a line.
const std::string line_end = "<i>↵</i>";
const std::string no_line_end = "<i>∅</i>";
const std::string blank = "<i>·</i>";

// The italic form in which a byte that cannot be shown as text appears, such as "\x1b".
std::string byte(const std::string& shown) {
    return "<i>" + shown + "</i>";
}

// In the last case the input is most_shown_bytes + 6 bytes; only most_shown_bytes are shown and
// the other 6 (five x's and the newline) are counted. The mark starts past the cut, so it appears
// as an empty gap where the line stops.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlLine,
    ::testing::Values(
        LineCase{"plain", "Order total is $  0.00.\n", std::nullopt,
                 "Order total is $  0.00." + line_end},
        LineCase{"script", "<script>alert(1)</script>\n", std::nullopt,
                 "&lt;script&gt;alert(1)&lt;/script&gt;" + line_end},
        LineCase{"an attribute", "<img src=x onerror='alert(\"1\")'>", std::nullopt,
                 "&lt;img src=x onerror=&#39;alert(&quot;1&quot;)&#39;&gt;" + no_line_end},
        LineCase{"the end of a cell", "</pre></td></tr>&amp;\n", std::nullopt,
                 "&lt;/pre&gt;&lt;/td&gt;&lt;/tr&gt;&amp;amp;" + line_end},
        LineCase{"NUL and control characters", std::string("a\0\x1b[0m\x7f\n", 8), std::nullopt,
                 "a" + byte("\\x00") + byte("\\x1b") + "[0m" + byte("\\x7f") + line_end},
        LineCase{"bytes that are not ASCII", "caf\xc3\xa9\xff\n", std::nullopt,
                 "caf" + byte("\\xc3") + byte("\\xa9") + byte("\\xff") + line_end},
        LineCase{"CR LF and a tab", "a\tb\r\n", std::nullopt, R"(a<i>\t</i>b<i>\r</i>)" + line_end},
        LineCase{"blanks at the end only", "a b  \n", std::nullopt,
                 "a b" + blank + blank + line_end},
        LineCase{"a line of blanks", "  \n", std::nullopt, blank + blank + line_end},
        LineCase{"marked bytes", "$  0.00\n", Marked{1, 3}, "$<mark>  </mark>0.00" + line_end},
        LineCase{"a marked line end", "ab\n", Marked{2, 3}, "ab<mark>" + line_end + "</mark>"},
        LineCase{"a gap where the other line has more", "ab", Marked{2, 2},
                 R"(ab<mark class="gap"></mark>)" + no_line_end},
        LineCase{"a line too long to show whole", std::string(most_shown_bytes + 5, 'x') + "\n",
                 Marked{most_shown_bytes + 1, most_shown_bytes + 2},
                 std::string(most_shown_bytes, 'x') +
                     R"(<mark class="gap"></mark><i>... and 6 bytes more</i>)"}),
    case_name<LineCase>);

// The two outputs and the half-open range of bytes that differ in each.
struct BytesCase {
    const char* what;
    std::string expected;
    std::string actual;
    Marked in_expected;
    Marked in_actual;
};

std::ostream& operator<<(std::ostream& out, const BytesCase& c) {
    return out << c.what;
}

class DifferingBytes : public ::testing::TestWithParam<BytesCase> {};

// In "$  0.00\n" against "$0.00\n", the shared start is "$" and the shared end is "0.00\n", which
// leaves [1,3) in the expected output and the empty [1,1) in the actual one.
TEST_P(DifferingBytes, AreWhatLiesBetweenTheSharedStartAndEnd) {
    const auto [in_expected, in_actual] = differing_bytes(GetParam().expected, GetParam().actual);
    EXPECT_EQ(in_expected, GetParam().in_expected);
    EXPECT_EQ(in_actual, GetParam().in_actual);
}

// "a repeated letter" shows that the shared end cannot reuse bytes already counted in the shared
// start: "aa" is shared, so the expected range is the empty [2,2).
INSTANTIATE_TEST_SUITE_P(
    Cases, DifferingBytes,
    ::testing::Values(BytesCase{"a narrow amount", "$  0.00\n", "$0.00\n", {1, 3}, {1, 1}},
                      BytesCase{"a word changed", "principal\n", "principle\n", {7, 9}, {7, 9}},
                      BytesCase{"a trailing blank", "quit.\n", "quit. \n", {5, 5}, {5, 6}},
                      BytesCase{"a missing line end", "total\n", "total", {5, 6}, {5, 5}},
                      BytesCase{"a repeated letter", "aa\n", "aaa\n", {2, 2}, {2, 3}},
                      BytesCase{"nothing shared", "x\n", "y", {0, 2}, {0, 1}}),
    case_name<BytesCase>);

// Rows as "expected-number actual-number" with "=" for a row both sides have and "~" for one
// that differs, and the marked bytes of each side.
std::vector<std::string> row_summary(const std::string& expected, const std::string& actual) {
    // Outputs that agree have no difference, and so no rows.
    const auto difference = first_difference(expected, actual);
    if (!difference) {
        return {};
    }
    std::vector<std::string> summary;
    // "-" stands for a row with no line on that side, which is how a missing or extra line shows;
    // otherwise the 1-based line number, followed by its marked range when there is one.
    const auto side = [](const std::optional<SideLine>& line) {
        if (!line) {
            return std::string("-");
        }
        std::string shown = std::to_string(line->number);
        if (line->marked) {
            shown += "[" + std::to_string(line->marked->begin) + "," +
                     std::to_string(line->marked->end) + ")";
        }
        return shown;
    };
    // Only the rows around the first difference are summarised, not the whole output.
    for (const SideBySideRow& row : side_by_side(diff_around(expected, actual, *difference))) {
        summary.push_back(side(row.expected) + " " + side(row.actual) +
                          (row.differs ? " ~" : " ="));
    }
    return summary;
}

// Two outputs and the summary rows expected for them.
struct SideCase {
    const char* what;
    std::string expected;
    std::string actual;
    std::vector<std::string> rows;
};

std::ostream& operator<<(std::ostream& out, const SideCase& c) {
    return out << c.what;
}

class SideBySide : public ::testing::TestWithParam<SideCase> {};

TEST_P(SideBySide, PairsTheChangedLinesAndKeepsEachSideInOrder) {
    EXPECT_EQ(row_summary(GetParam().expected, GetParam().actual), GetParam().rows);
}

// "two lines for one" pairs b with c and leaves d unpaired. "after its line numbers part" shows
// that the rows stop two shared lines after the inserted x, while c and d are left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, SideBySide,
    ::testing::Values(
        SideCase{
            "one line changed", "a\nb\nc\n", "a\nB\nc\n", {"1 1 =", "2[0,1) 2[0,1) ~", "3 3 ="}},
        SideCase{"a line missing", "a\nb\nc\n", "a\nc\n", {"1 1 =", "2 - ~", "3 2 ="}},
        SideCase{"a line more", "a\nc\n", "a\nb\nc\n", {"1 1 =", "- 2 ~", "2 3 ="}},
        SideCase{"two lines for one",
                 "a\nb\nz\n",
                 "a\nc\nd\nz\n",
                 {"1 1 =", "2[0,1) 2[0,1) ~", "- 3 ~", "3 4 ="}},
        SideCase{"after its line numbers part",
                 "a\nb\nc\nd\n",
                 "x\na\nb\nc\nd\n",
                 {"- 1 ~", "1 2 =", "2 3 ="}},
        SideCase{"the last line end missing", "a\nb\n", "a\nb", {"1 1 =", "2[1,2) 2[1,1) ~"}}),
    case_name<SideCase>);

// A result that carries only a name and whether it agreed, which is all that failures_by_check
// reads in the test below.
CheckResult named(const std::string& name, bool agrees) {
    CheckResult result;
    result.name = name;
    result.judgement.agrees = agrees;
    return result;
}

// The program that could not start is not counted. "deletes" never fails, so it has no entry, and
// "random session 1" sits among the random results, not the named ones. Each of quits and typical
// fails in 2 of the 3 programs that ran.
TEST(FailuresByCheck, CountsEachNamedCheckOverTheProgramsThatRanTheMostFirst) {
    std::vector<ProgramResult> results(4);
    results[0].suite = SuiteResult{};
    results[0].suite->named = {named("quits", true), named("typical", false),
                               named("deletes", true)};
    results[1].suite = SuiteResult{};
    results[1].suite->named = {named("quits", false), named("typical", false),
                               named("deletes", true)};
    results[2].start_error = "No such file or directory";
    results[3].suite = SuiteResult{};
    results[3].suite->named = {named("quits", false), named("typical", true),
                               named("deletes", true)};
    results[3].suite->random = {named("random session 1", false)};

    const std::vector<CheckFailures> failures = failures_by_check(results);
    ASSERT_EQ(failures.size(), 2U);
    EXPECT_EQ(failures[0].check, "quits");  // the checks' own order between equal counts
    EXPECT_EQ(failures[0].programs, 2U);
    EXPECT_EQ(failures[1].check, "typical");
    EXPECT_EQ(failures[1].programs, 2U);

    // The second argument is how many programs ran, which gives the "of 3" in each label.
    const std::string svg = failure_chart_svg(failures, 3);
    // rfind from position 0 is a check that the text starts with "<svg ".
    EXPECT_EQ(svg.rfind("<svg ", 0), 0U);
    EXPECT_NE(svg.find("quits: 2 of 3"), std::string::npos);
}

}  // namespace
}  // namespace purrvale::check
