/*
 * Checks how output_is_fixed reads shop sessions against the rules, using a table of hand-built
 * sessions, each marked as fixed or not, plus sweeps over random sessions and named checks. Small
 * builders make each Step together with the blanks typed before it, so a case reads as the
 * commands a user would type, and a Session pairs those steps with the pause typed after them. The
 * sweeps need random_session, output_is_fixed and expected_output to agree. Each seed must give
 * one repeatable session whose expected output stays clear of the texts the shop writes where the
 * rules leave behaviour open.
 */
#include "checker/plan/session_rules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "checker/judging/expected_output.hpp"
#include "checker/plan/named_checks.hpp"
#include "checker/plan/session_generator.hpp"

namespace purrvale::check {
namespace {

// Builds a one-letter step. before holds the blanks typed ahead of the letter: a newline by
// default, so each command starts its own line, while an empty string glues the step to whatever
// came before it.
Step letter(StepKind kind, char typed, std::string before = "\n") {
    Step step;
    step.kind = kind;
    step.letter = typed;
    step.before = std::move(before);
    return step;
}

// Builds an add or remove line. 'a' or 'A' gives an add and any other letter a remove, so
// change('d', ...) in the table is a remove. The code and the amount each follow a single space.
Step change(char typed, char code, std::string amount, std::string before = "\n") {
    Step step = letter(typed == 'a' || typed == 'A' ? StepKind::add : StepKind::remove, typed,
                       std::move(before));
    step.before_code = " ";
    step.code = code;
    step.before_amount = " ";
    step.amount = std::move(amount);
    return step;
}

// A payment step carries no letter. Its text is kept in amount, and before decides whether it sits
// on its own line or is glued to the step ahead, as in the case where a payment is glued to the
// checkout letter.
Step payment(std::string text, std::string before = "\n") {
    Step step;
    step.kind = StepKind::payment;
    step.amount = std::move(text);
    step.before = std::move(before);
    return step;
}

// Shared single-letter steps, each placed on its own line by the default blank.
const Step quit = letter(StepKind::quit, 'q');
const Step checkout = letter(StepKind::checkout, 'c');

// One table row: a description that also becomes the test's name, the session, and whether the
// rules fix its output.
struct RulesCase {
    const char* what;
    Session session;
    bool fixed;
};

// Lets gtest print a failing case by its description instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const RulesCase& c) {
    return out << c.what;
}

class OutputIsFixed : public ::testing::TestWithParam<RulesCase> {};

// The failure message shows both the case and the exact input text that the steps produce.
TEST_P(OutputIsFixed, OnlyForSessionsTheRulesReadExactly) {
    EXPECT_EQ(output_is_fixed(GetParam().session), GetParam().fixed)
        << GetParam().what << ": " << input_text(GetParam().session);
}

// Several rows come in pairs one unit apart, such as a basket at the limits and one past them, so
// the boundary is pinned from both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputIsFixed,
    ::testing::Values(
        RulesCase{"quit", {{quit}, "\n\n"}, true},
        RulesCase{"a typical visit",
                  {{change('a', 'f', "2"), change('a', 't', "1"), checkout, payment("5")}, "\n\n"},
                  true},
        RulesCase{"a payment glued to the checkout letter",
                  {{change('a', 'f', "2"), checkout, payment("5", "")}, "\n\n"},
                  true},
        RulesCase{"a refused checkout, then a corrected one",
                  {{change('d', 'l', "2"), checkout, change('a', 'l', "2"), checkout}, "\n\n"},
                  true},
        RulesCase{"an empty checkout", {{checkout}, "\n\n"}, true},
        RulesCase{"the order never ends", {{change('a', 'f', "2")}, "\n\n"}, false},
        RulesCase{
            "no payment after a checkout", {{change('a', 'f', "2"), checkout}, "\n\n"}, false},
        RulesCase{"only refused payments",
                  {{change('a', 'f', "2"), checkout, payment("2.99")}, "\n\n"},
                  false},
        RulesCase{"a payment after the accepted one",
                  {{change('a', 'f', "2"), checkout, payment("5"), payment("6")}, "\n\n"},
                  false},
        RulesCase{"a payment while ordering", {{payment("5"), quit}, "\n\n"}, false},
        RulesCase{
            "an amount past 32 bits", {{change('a', 'x', "2147483648"), quit}, "\n\n"}, false},
        RulesCase{"a basket past the limits", {{change('a', 'f', "6135668"), quit}, "\n\n"}, false},
        RulesCase{"a basket at the limits", {{change('a', 'f', "6135667"), quit}, "\n\n"}, true},
        RulesCase{"a total owed past 32 bits",
                  {{change('a', 'f', "6135667"), checkout, payment("429496.69")}, "\n\n"},
                  false},
        RulesCase{"an amount that is not a number", {{change('a', 'f', "x"), quit}, "\n\n"}, false},
        RulesCase{"a payment with an exponent",
                  {{change('a', 'f', "2"), checkout, payment("5e0")}, "\n\n"},
                  true},
        RulesCase{"a payment with an exponent mark and no digits",
                  {{change('a', 'f', "2"), checkout, payment("5E+")}, "\n\n"},
                  true},
        RulesCase{"a payment whose exponent leaves five decimals",
                  {{change('a', 'f', "2"), checkout, payment("500001e-5")}, "\n\n"},
                  false},
        RulesCase{"a payment with an exponent of three digits",
                  {{change('a', 'f', "2"), checkout, payment("5e000")}, "\n\n"},
                  false},
        RulesCase{"a payment with five decimals",
                  {{change('a', 'f', "2"), checkout, payment("5.00001")}, "\n\n"},
                  false},
        RulesCase{"a payment of eleven significant digits",
                  {{change('a', 'f', "2"), checkout, payment("5000.0000001")}, "\n\n"},
                  false},
        RulesCase{
            "a digit command right after an amount",
            {{change('a', 'f', "2"), letter(StepKind::unknown_command, '7', ""), quit}, "\n\n"},
            false},
        RulesCase{"two payments without a blank between",
                  {{change('a', 'f', "2"), checkout, payment("1"), payment("5", "")}, "\n\n"},
                  false},
        RulesCase{"a pause that would continue the payment",
                  {{change('a', 'f', "2"), checkout, payment("5")}, "0\n"},
                  false},
        RulesCase{"a pause of one character", {{quit}, "\n"}, false},
        RulesCase{"a command outside printable ASCII",
                  {{letter(StepKind::unknown_command, '\x80'), quit}, "\n\n"},
                  true},
        RulesCase{
            "a control character as a product code",
            {{change('a', '\x1c', "2"), letter(StepKind::unknown_command, '\xff'), quit}, "\n\n"},
            true},
        RulesCase{"a letter that is not its command",
                  {{letter(StepKind::unknown_command, 'Q'), quit}, "\n\n"},
                  false}),
    [](const auto& test_case) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character becomes '_'. For example, "an empty checkout" becomes an_empty_checkout, and
        // descriptions must stay distinct after this mapping.
        std::string name;
        for (const char c : std::string(test_case.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

// Any of these texts marks a session outside what the rules fix, so neither generated sessions nor
// named checks may produce them.
bool has_extension_text(const std::string& output) {
    // Texts this shop writes only where the rules leave the behaviour open.
    for (const char* text : {"out of range", "beyond the shop's limits", "No monthly payment"}) {
        if (output.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// For each of 5000 seeds, the session must be fixed by the rules, equal to a second draw from the
// same seed, and free of extension texts. ASSERT stops at the first bad seed, and the message
// names that seed so it can be rerun alone.
TEST(RandomSession, IsFixedByTheRulesAndRepeatable) {
    for (std::uint64_t seed = 0; seed < 5000; ++seed) {
        const Session session = random_session(seed);
        ASSERT_TRUE(output_is_fixed(session)) << seed << ": " << input_text(session);
        ASSERT_EQ(session, random_session(seed)) << seed;
        const std::string expected = expected_output(input_text(session), true);
        ASSERT_FALSE(has_extension_text(expected)) << seed << ": " << input_text(session);
    }
}

TEST(RandomSession, VariesEverythingTheRulesFix) {
    std::map<StepKind, int> kinds;
    std::set<char> blanks;
    std::map<std::string, int> seen;
    for (std::uint64_t seed = 0; seed < 3000; ++seed) {
        const Session session = random_session(seed);
        const std::string input = input_text(session);
        for (const char c : input) {
            if (std::string(" \t\n\v\f\r").find(c) != std::string::npos) {
                blanks.insert(c);
            }
        }
        int on_first_line = 0;
        for (const Step& step : session.steps) {
            ++kinds[step.kind];
            // A step whose blanks hold no newline sits on the same line as the step before it.
            // Three or more such steps in one session count as several answers on one line.
            on_first_line += step.before.find('\n') == std::string::npos ? 1 : 0;
            // Bools are added as 0 or 1, so step traits tally steps while the session traits below
            // tally sessions.
            seen["upper case"] += std::isupper(static_cast<unsigned char>(step.letter)) != 0;
            if (step.kind == StepKind::add || step.kind == StepKind::remove) {
                seen["unknown code"] += std::string("fFlLtT").find(step.code) == std::string::npos;
                seen["negative amount"] += step.amount[0] == '-';
                seen["plus sign"] += step.amount[0] == '+';
                // A leading zero is a '0' right after any signs in an amount of two or more
                // characters. So "+05" and "007" count, but a lone "0" does not.
                seen["leading zero"] += step.amount.size() > 1 &&
                                        step.amount.find_first_not_of("+-") != std::string::npos &&
                                        step.amount[step.amount.find_first_not_of("+-")] == '0';
            }
        }
        seen["several answers on one line"] += on_first_line >= 3;
        const std::string expected = expected_output(input, true);
        seen["refused payment"] += expected.find("I'm sorry") != std::string::npos;
        seen["long schedule"] += expected.find("You will have to make 8") != std::string::npos ||
                                 expected.find("You will have to make 9") != std::string::npos;
        // Each of the three minimums gets its own key, and each must be found in the expected
        // output of more than ten sessions.
        for (const char* minimum : {"$2.20.", "$3.00.", "$3.01."}) {
            seen[std::string("minimum ") + minimum] +=
                expected.find(std::string("Minimum monthly payment is ") + minimum) !=
                std::string::npos;
        }
        seen["refused checkout"] += expected.find("Please correct") != std::string::npos;
    }
    // The cast to int names the kind in a failure message.
    for (const StepKind kind : {StepKind::add, StepKind::remove, StepKind::checkout, StepKind::quit,
                                StepKind::unknown_command, StepKind::payment}) {
        EXPECT_GT(kinds[kind], 100) << static_cast<int>(kind);
    }
    // The set only ever receives these six characters, so a size of 6 means each was typed at
    // least once.
    EXPECT_EQ(blanks.size(), 6U);
    for (const auto& [what, count] : seen) {
        EXPECT_GT(count, 10) << what;
    }
    // Twelve is the number of distinct keys written in the loop, so a key misspelt at one write
    // would add an entry and fail here.
    EXPECT_EQ(seen.size(), 12U);
}

// Every named check must stay clear of extension texts and end with the closing prompt after a
// blank line.
TEST(NamedChecks, StayWhereTheRulesFixTheOutput) {
    for (const NamedCheck& check : named_checks()) {
        const std::string expected = expected_output(check.input, true);
        EXPECT_FALSE(has_extension_text(expected)) << check.name;
        const std::string closing = "\n\nPress Enter to end.\n";
        // This compares the tail of the output. An output shorter than the closing would make
        // substr throw std::out_of_range, which fails the test.
        EXPECT_EQ(expected.substr(expected.size() - closing.size()), closing) << check.name;
    }
}

}  // namespace
}  // namespace purrvale::check
