// The checker against real programs: the shop itself and a student's version of it must agree
// everywhere; the student's version with one fault must be caught by the check meant for it.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "checker/engine/check_suite.hpp"
#include "checker/plan/session_rules.hpp"
#include "checker/running/program_locale.hpp"

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// Joins the folder named by PURRVALE_CANDIDATES with a candidate program's name to give its path.
std::string candidate(const std::string& name) {
    return std::string(PURRVALE_CANDIDATES) + "/" + name;
}

// The settings every check here starts from: the program as the whole command, a fixed seed and
// two jobs. Callers change fields afterwards as a case needs.
CheckOptions options_for(const std::string& program, std::size_t sessions) {
    CheckOptions options;
    options.program = {program};
    options.sessions = sessions;
    options.seed = 20261216;
    options.jobs = 2;
    // A sanitizer build's settings reach the programs too.
    options.sandbox.passed_variables = {"ASAN_OPTIONS", "UBSAN_OPTIONS"};
    return options;
}

// Runs the whole suite with a progress callback that ignores both counts; the Leftovers object
// lives only for this call and is not looked at.
SuiteResult check(const CheckOptions& options) {
    Leftovers leftovers;
    return run_suite(options, leftovers, [](std::size_t, std::size_t) {});
}

// Searches only the named checks and returns the first exact name match, or nullptr when none
// matches, so callers assert on it before use.
const CheckResult* named_result(const SuiteResult& suite, const std::string& name) {
    for (const CheckResult& result : suite.named) {
        if (result.name == name) {
            return &result;
        }
    }
    return nullptr;
}

// For programs expected to match the shop everywhere: every named and random check must agree and
// must have judged the details setting as details_on says, and nothing may have been shrunk.
void expect_all_agree(const SuiteResult& suite, bool details_on) {
    for (const auto* results : {&suite.named, &suite.random}) {
        for (const CheckResult& result : *results) {
            // The streamed message, including problems.front(), is built only when the expectation
            // fails.
            EXPECT_TRUE(result.judgement.agrees)
                << result.name << ": " << result.judgement.problems.front() << "\n"
                << result.input;
            EXPECT_EQ(result.judgement.details_on, details_on) << result.name;
        }
    }
    // random_agreeing must count each random session.
    EXPECT_EQ(suite.random_agreeing(), suite.random.size());
    // With no failing session there is nothing to shrink, so shrunk must be empty.
    EXPECT_FALSE(suite.shrunk);
}

// A notice line that ends in CR still says the details are on: every check is judged so, and
// what differs is the line end, not the whole output.
TEST(AgainstPrograms, TheDetailsAreDecidedOnceWhateverLineEndTheNoticeHas) {
    // Three sessions; the program set here is replaced at once by the shell command below.
    CheckOptions options = options_for("/bin/sh", 3);
    // The shell runs the details-on shop through sed, whose 1s/$/\r/ appends a CR to the end of
    // the first output line only.
    options.program = {"/bin/sh", "-c", std::string(PURRVALE_DETAILS_ON) + " | sed '1s/$/\\r/'"};
    options.terminal = false;
    const SuiteResult suite = check(options);
    // details.reason is shown only if the mode is not on.
    EXPECT_EQ(suite.details.mode, DetailsMode::on) << suite.details.reason;
    for (const CheckResult& result : suite.named) {
        EXPECT_TRUE(result.judgement.details_on) << result.name;
        if (result.judgement.difference) {
            EXPECT_EQ(result.judgement.difference->line, 1U) << result.name;
        }
    }
}

// A program that follows the locale agrees in the programs' own, and is caught in one with a
// decimal comma, where the machine has one.
TEST(AgainstPrograms, AProgramThatFollowsTheLocaleIsCaughtInOneWithADecimalComma) {
    // With no decimal-comma locale installed, the test is skipped rather than failed.
    const std::optional<std::string> locale = decimal_comma_locale();
    if (!locale) {
        GTEST_SKIP() << "no locale with a decimal comma is installed here";
    }
    // Five sessions, run without a terminal.
    CheckOptions options = options_for(candidate("candidate_follows_locale"), 5);
    options.terminal = false;
    const SuiteResult suite = check(options);
    // The suite must report the very locale this test found.
    EXPECT_EQ(suite.decimal_comma_locale, locale);
    for (const CheckResult& result : suite.named) {
        // Named checks are told apart by their name alone: those containing "in the locale" must
        // disagree and hint at the decimal comma, and all others must agree.
        const bool in_the_locale = result.name.find("in the locale") != std::string::npos;
        EXPECT_EQ(result.judgement.agrees, !in_the_locale) << result.name;
        if (in_the_locale) {
            EXPECT_NE(result.judgement.hint.find("decimal comma"), std::string::npos)
                << result.judgement.hint;
        }
    }
}

TEST(AgainstPrograms, TheShopAgreesWithItselfWithEitherSetting) {
    // The shop itself, built with details on and with details off, must agree in 1000 random
    // sessions each and be judged with the matching setting.
    expect_all_agree(check(options_for(PURRVALE_DETAILS_ON, 1000)), true);
    expect_all_agree(check(options_for(PURRVALE_DETAILS_OFF, 1000)), false);
}

TEST(AgainstPrograms, AStudentVersionThatFollowsTheRulesAgrees) {
    // The same holds for the student's versions that follow the rules, one per details setting.
    expect_all_agree(check(options_for(candidate("candidate_details_on"), 1000)), true);
    expect_all_agree(check(options_for(candidate("candidate_details_off"), 1000)), false);
}

// One faulty candidate and how the suite must catch it.
struct FaultCase {
    const char* candidate;
    const char* check;  // the named check that must fail, or empty: only random sessions do
    const char* hint;   // a part of its hint, or empty
    // When set, a failing random session must have been shrunk to at most 4 steps.
    bool random_sessions_show_it;
};

// Prints a case by its candidate name alone in gtest's failure messages.
std::ostream& operator<<(std::ostream& out, const FaultCase& fault) {
    return out << fault.candidate;
}

class FaultyVersion : public ::testing::TestWithParam<FaultCase> {};

// Every fault runs 60 sessions unless changed below. The catch is checked through the named check
// when one is given, then a hint on every failure, then the shrunk case.
TEST_P(FaultyVersion, IsCaughtWithTheRightHintAndShrunkToAFewSteps) {
    const FaultCase& fault = GetParam();
    CheckOptions options = options_for(candidate(fault.candidate), 60);
    // The hanging candidate gets 8 sessions and a 300 ms limit in place of 60 sessions.
    if (std::string(fault.candidate) == "candidate_hangs_at_pause") {
        options.sessions = 8;  // every run waits out its timeout
        options.limits.timeout = milliseconds(300);
    }
    const SuiteResult suite = check(options);
    // An empty check name is recognised by its first character being the terminating null.
    if (*fault.check != '\0') {
        const CheckResult* result = named_result(suite, fault.check);
        ASSERT_NE(result, nullptr) << fault.check;
        EXPECT_FALSE(result->judgement.agrees);
        // The hint must contain the case's fragment; a failure shows the whole hint.
        EXPECT_NE(result->judgement.hint.find(fault.hint), std::string::npos)
            << "hint: " << result->judgement.hint;
    } else {
        // Only random sessions reach it: every named check agrees.
        for (const CheckResult& named : suite.named) {
            EXPECT_TRUE(named.judgement.agrees) << named.name;
        }
    }
    // However the fault shows, the suite as a whole must not agree.
    EXPECT_FALSE(suite.all_agree());
    // Every failure gets a hint, whichever check caught it.
    for (const auto* results : {&suite.named, &suite.random}) {
        for (const CheckResult& result : *results) {
            // problems.front() is read only when this expectation fails, that is, for a
            // disagreeing check with an empty hint.
            EXPECT_TRUE(result.judgement.agrees || !result.judgement.hint.empty())
                << result.name << ": " << result.judgement.problems.front();
        }
    }
    // A fault caught only by random sessions must, if it comes with a hint fragment, show it in
    // the shrunk case's hint; the three cases here with no named check give no fragment, so this
    // branch is skipped for them.
    if (*fault.check == '\0' && *fault.hint != '\0') {
        ASSERT_TRUE(suite.shrunk);
        EXPECT_NE(suite.shrunk->result.judgement.hint.find(fault.hint), std::string::npos)
            << "hint: " << suite.shrunk->result.judgement.hint;
    }
    // The shrunk case must still fail, have at most 4 steps and be no longer than before
    // shrinking; the ASSERT stops the test if nothing was shrunk, before shrunk is dereferenced.
    if (fault.random_sessions_show_it) {
        ASSERT_TRUE(suite.shrunk);
        EXPECT_LE(suite.shrunk->steps_after, 4U) << suite.shrunk->result.input;
        EXPECT_LE(suite.shrunk->steps_after, suite.shrunk->steps_before);
        EXPECT_FALSE(suite.shrunk->result.judgement.agrees);
    }
}

// A program that ends before it reads anything did not end where its input ended.
TEST(AgainstPrograms, AProgramThatCrashesAtOnceIsNotSaidToCrashWhereItsInputEnded) {
    // Four sessions suffice, as only one named check is examined.
    const SuiteResult suite = check(options_for(candidate("candidate_writes_log_file"), 4));
    const CheckResult* result =
        named_result(suite, "input ends during the order (what follows is open; it must end)");
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->judgement.agrees);
    // The hint must not say the program ended where its input ended, but that it ended before
    // reading anything, and the first problem must say it ended before its input ended.
    EXPECT_EQ(result->judgement.hint.find("where its input ended"), std::string::npos)
        << result->judgement.hint;
    EXPECT_NE(result->judgement.hint.find("Before it reads anything"), std::string::npos)
        << result->judgement.hint;
    EXPECT_NE(result->judgement.problems.front().find("before its input ended"), std::string::npos)
        << result->judgement.problems.front();
}

// Each instance is named after its candidate through the lambda at the end; every case with a
// named check also gives a hint fragment.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyVersion,
    ::testing::Values(
        FaultCase{"candidate_narrow_amounts", "adds cat food and checks out", "not 6 wide", true},
        FaultCase{"candidate_prompt_text", "quits at once", "prompt's text", true},
        FaultCase{"candidate_trailing_blank", "checks out an empty basket", "trailing blank", true},
        FaultCase{"candidate_crashes_on_delete", "deletes from the basket", "crashed", true},
        FaultCase{"candidate_drops_rest_of_line", "several answers on one line",
                  "nothing is dropped", true},
        FaultCase{"candidate_writes_to_stderr", "adds cat food and checks out", "standard error",
                  true},
        FaultCase{"candidate_no_line_end_after_checkout", "checks out an empty basket",
                  "line end missing", true},
        FaultCase{"candidate_interest_rounded_down", "the typical visit",
                  "cent off in the interest", true},
        FaultCase{"candidate_minimum_without_floor", "adds cat food and checks out", "no floor",
                  true},
        FaultCase{"candidate_payments_rounded_down", "the typical visit", "off by one", true},
        FaultCase{"candidate_pause_reads_one_character", "the pause waits for Enter after quit",
                  "two characters", false},
        FaultCase{"candidate_hangs_at_pause", "quits at once", "computes without reading", true},
        FaultCase{"candidate_exit_status", "quits at once", "exit status 0", true},
        FaultCase{"candidate_output_held_in_buffer", "on a terminal: the typical visit",
                  "held in a buffer", false},
        FaultCase{"candidate_unknown_item_before_amount",
                  "on a terminal: an unknown product code, its amount on a line of its own",
                  "a line at a time", false},
        FaultCase{"candidate_loops_at_end_of_input",
                  "input ends during the order (what follows is open; it must end)",
                  "End the dialogue when a read finds no more input", false},
        FaultCase{"candidate_interest_after_payment", "the typical visit",
                  "already had the payment taken off", true},
        FaultCase{"candidate_principal_spelling", "the typical visit", "\"principle\"", true},
        FaultCase{"candidate_no_capital_q", "quits with a capital Q", "either case", false},
        FaultCase{"candidate_no_statement_after_delete", "deletes from the basket",
                  "after a delete", true},
        FaultCase{"candidate_unknown_item_skips_amount",
                  "an unknown product code still takes its amount", "still takes its amount",
                  false},
        FaultCase{"candidate_payment_rounded", "a payment cut to whole cents", "not rounded",
                  false},
        FaultCase{"candidate_payment_through_float", "a payment equal to the minimum",
                  "binary float", false},
        FaultCase{"candidate_byte_ff_ends_input", "a byte of 0xff is an unknown command",
                  "0xff equals EOF", false},
        FaultCase{"candidate_python_white_space",
                  "only the six white-space characters are white space", "str.isspace", false},
        FaultCase{"candidate_payment_whole_word", "text after the payment ends the pause",
                  "up to the first character that cannot continue it", false},
        FaultCase{"candidate_line_buffer_80", "", "", true},
        // A payment's exponent ("920e-2") is typed by random sessions only.
        FaultCase{"candidate_payment_no_exponent", "", "", true},
        FaultCase{"candidate_nul_ends_line", "", "", true},
        FaultCase{"candidate_last_line_needs_line_end",
                  "input ends after an amount with no line end (what follows is open; it must "
                  "end)",
                  "has no line end, as input may end: the shop reads it all the same", false},
        // One for each kind of difference that the hints describe from the difference itself.
        FaultCase{"candidate_codes_in_lower_case_only", "capital letters work like small ones",
                  "After line 1, \"A F 2\\n\", the shop writes the product prompt of an add, "
                  "the basket statement",
                  false},
        FaultCase{"candidate_tab_in_statement", "adds cat food and checks out",
                  "a tab where the shop writes a blank", true},
        FaultCase{"candidate_no_final_line_end", "quits at once",
                  "The last line, \"Press Enter to end.\", has no line end", true},
        FaultCase{"candidate_lower_case_order_total", "adds cat food and checks out",
                  "A letter in the other case: \"o\" where the shop writes \"O\"", true},
        FaultCase{"candidate_no_minimum_line", "adds cat food and checks out",
                  "Missing: the minimum payment", true},
        FaultCase{"candidate_greeting_twice", "quits at once", "Repeated: the greeting", true},
        FaultCase{"candidate_payments_before_total_owed", "the typical visit",
                  "in the other order: the shop writes the total owed, then the number of "
                  "payments",
                  true},
        FaultCase{"candidate_thousands_separator", "balances of $1000 and more are shown wide",
                  "\"2,000.00\" where the shop shows \"2000.00\", with a thousands separator",
                  false},
        FaultCase{"candidate_short_quantities", "the largest basket of cat food, paid at once",
                  "\"-24717\" where the shop shows \"6135667\". It is the shop's value wrapped "
                  "at 16 bits",
                  false},
        FaultCase{"candidate_minimum_in_cents", "adds cat food and checks out",
                  "100 times the shop's value", true},
        FaultCase{"candidate_interest_on_order_total", "the typical visit",
                  "the interest on the order total ($11.00)", true},
        FaultCase{"candidate_traceback", "adds cat food and checks out",
                  "a Python traceback, whose last line is \"NameError: name 'plan_payments' is "
                  "not defined\"",
                  true},
        FaultCase{"candidate_writes_log_file", "quits at once",
                  "a write refused in a read-only folder", true},
        FaultCase{"candidate_prompt_twice_after_refusal", "on a terminal: a refused payment",
                  "written once too often", true}),
    [](const auto& test_case) { return std::string(test_case.param.candidate); });

}  // namespace
}  // namespace purrvale::check
