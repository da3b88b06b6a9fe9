// Hints made from the difference itself: each case is a small pair of outputs that differ in one
// way, and the words its hint must hold. The shop's own output and input are used where the hint
// ties the difference to a typed line.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <optional>
#include <ostream>
#include <string>

#include "checker/judging/expected_output.hpp"
#include "checker/judging/hints.hpp"
#include "checker/judging/hints/end_hint.hpp"
#include "checker/judging/hints/hint_text.hpp"
#include "checker/judging/hints/output_pieces.hpp"
#include "checker/plan/named_checks.hpp"

namespace purrvale::check {
namespace {

struct DescribedCase {
    const char* what;
    std::string expected;
    std::string actual;
    std::string hint;  // a part of the hint
    std::string err = {};
    std::optional<int> exit_status = 0;
    std::optional<int> signal = {};
};

std::ostream& operator<<(std::ostream& out, const DescribedCase& c) {
    return out << c.what;
}

std::string hint_of(const DescribedCase& c, std::string_view input = "") {
    const RunReport run{c.actual, c.err, {c.exit_status, c.signal}};
    return hint_for(
        Failure{c.expected, c.actual, run, first_difference(c.expected, c.actual), true, input});
}

std::string case_name(const ::testing::TestParamInfo<DescribedCase>& info) {
    std::string name;
    for (const char c : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

class Described : public ::testing::TestWithParam<DescribedCase> {};

TEST_P(Described, ByWhatTheDifferenceIs) {
    const DescribedCase& c = GetParam();
    const std::string hint = hint_of(c);
    EXPECT_NE(hint.find(c.hint), std::string::npos) << c.what << ": " << hint;
}

const std::string total_line = "Order total is $  7.00.\n";
const std::string statement =
    "Your shopping basket contains:\n  2 cat food   $  7.00\n"
    "  0 cat litter    0.00\n  0 cat toys      0.00\n" +
    total_line;
const std::string command_prompt =
    "\nEnter A to add to order, D to delete, C to go to checkout, or Q to quit: ";

std::string with_total(const std::string& total) {
    return "Your shopping basket contains:\n  0 cat food   $  0.00\n  0 cat litter    0.00\n"
           "  0 cat toys      0.00\nOrder total is $" +
           total + ".\n";
}

std::string minimum_after(const std::string& total, const std::string& minimum) {
    return with_total(total) + "\nMinimum monthly payment is $" + minimum + ".\n";
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, Described,
    ::testing::Values(
        DescribedCase{"a thousands separator", with_total("2000.00"), with_total("2,000.00"),
                      "with a thousands separator"},
        DescribedCase{"a plus sign", "You will have to make 3 payment(s).\n",
                      "You will have to make +3 payment(s).\n", "with a plus sign"},
        DescribedCase{"leading zeros", with_total("  7.00"), with_total("007.00"),
                      "with leading zeros"},
        DescribedCase{"another width", "interest =   0.09, principle =   4.91, balance =   1.09.\n",
                      "interest = 0.09, principle =   4.91, balance =   1.09.\n",
                      "1 blank come before it where the shop writes 3 blanks"},
        DescribedCase{"a signed zero", with_total("  0.00"), with_total(" -0.00"),
                      "Zero never has a sign"},
        DescribedCase{"digits cut off", "Total amount owed, including interest, is $11.11.\n",
                      "Total amount owed, including interest, is $11.1.\n", "Digits cut off"},
        DescribedCase{"wrapped at 8 bits", "You will have to make 300 payment(s).\n",
                      "You will have to make 44 payment(s).\n",
                      "wrapped at 8 bits, as an unsigned 8-bit integer holds it"},
        DescribedCase{"the shop's value wrapped at 32 bits", with_total("-21474836.48"),
                      with_total("21474836.48"), "the value before it wraps at 32 bits"},
        DescribedCase{"a factor of 100", minimum_after(" 11.00", "3.00"),
                      minimum_after(" 11.00", "300.00"), "100 times the shop's value"},
        // 2% of $175.25 is 350.5 cents: cut and halves to even both give 350, and both are named.
        DescribedCase{"rounded another way, two ways fitting", minimum_after("175.25", "3.51"),
                      minimum_after("175.25", "3.50"),
                      "350.5 cents cut to whole cents, where the shop rounds halves up (add 0.5, "
                      "then cut), or 350.5 cents rounded to the nearest cent with halves to even"},
        DescribedCase{"interest rounded up",
                      "interest =   0.00, principle =   5.00, balance =   1.40.\n"
                      "interest =   0.02, principle =   1.40, balance =   0.00.\n",
                      "interest =   0.00, principle =   5.00, balance =   1.40.\n"
                      "interest =   0.03, principle =   1.40, balance =   0.00.\n",
                      "A cent off in the interest"},
        DescribedCase{"interest rounded up, how",
                      "interest =   0.00, principle =   5.00, balance =   1.40.\n"
                      "interest =   0.02, principle =   1.40, balance =   0.00.\n",
                      "interest =   0.00, principle =   5.00, balance =   1.40.\n"
                      "interest =   0.03, principle =   1.40, balance =   0.00.\n",
                      "The program's \"0.03\" is 2.1 cents rounded up"},
        DescribedCase{"the interest on the order total",
                      with_total(" 11.00") + "interest =   0.00, principle =   5.00, balance =   "
                                             "6.00.\ninterest =   0.09, principle",
                      with_total(" 11.00") + "interest =   0.00, principle =   5.00, balance =   "
                                             "6.00.\ninterest =   0.17, principle",
                      "the interest on the order total ($11.00)"},
        DescribedCase{"the minimum's other branch", minimum_after("200.00", "4.00"),
                      minimum_after("200.00", "3.00"), "the floor of $3.00"},
        DescribedCase{
            "a total owed without interest",
            with_total(" 11.00") + "\nTotal amount owed, including interest, is $11.11.\n",
            with_total(" 11.00") + "\nTotal amount owed, including interest, is $11.00.\n",
            "the order total without its interest"},
        DescribedCase{"a number nothing explains", with_total(" 11.00"), with_total(" 13.00"),
                      "A different number: \"13.00\" where the shop shows \"11.00\"."}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Text, Described,
    ::testing::Values(
        DescribedCase{"a tab for a blank", statement,
                      "Your shopping basket contains:\n  2 cat food\t"
                      "   $  7.00\n",
                      "a tab where the shop writes a blank"},
        DescribedCase{"a CR on one line", "Welcome to Purrvale Online.\n\nx",
                      "Welcome to Purrvale Online.\r\n\nx", "A CR before the line end"},
        DescribedCase{"CR LF everywhere", "Welcome to Purrvale Online.\n\n",
                      "Welcome to Purrvale Online.\r\n\r\n", "It writes CR LF line ends"},
        DescribedCase{"a blank too many",
                      "interest =   0.09, principle =   4.91, balance =   1.09.\n",
                      "interest =   0.09,  principle =   4.91, balance =   1.09.\n",
                      "A blank too many in a schedule line"},
        DescribedCase{"the last line end", "Press Enter to end.\n", "Press Enter to end.",
                      "has no line end"},
        DescribedCase{"a letter in the other case", "Welcome to Purrvale Online.\n",
                      "Welcome to PurrVale Online.\n", "\"V\" where the shop writes \"v\""},
        DescribedCase{"a piece extra", statement + command_prompt,
                      statement +
                          "Please correct your order - one or more item quantities is "
                          "negative.\n" +
                          command_prompt,
                      "Extra: the refusal of a checkout with a negative quantity, which the shop "
                      "does not write here"},
        DescribedCase{"a piece repeated", statement + command_prompt,
                      statement + statement + command_prompt,
                      "Repeated: the basket statement (total $7.00)"},
        DescribedCase{"two pieces in the other order",
                      "\nTotal amount owed, including interest, is $11.11.\nYou will have to make "
                      "3 payment(s).\n\n",
                      "\nYou will have to make 3 payment(s).\nTotal amount owed, including "
                      "interest, is $11.11.\n\n",
                      "the shop writes the total owed, then the number of payments"},
        // A piece extra just before the shop's last: no piece past the shop's last is read.
        DescribedCase{"a piece extra before the last",
                      "\nTotal amount owed, including interest, is $11.11.\nYou will have to make "
                      "3 payment(s).\n",
                      "\nTotal amount owed, including interest, is $11.11.\nOrder cancelled.  "
                      "Please visit Purrvale again.\nYou will have to make 3 payment(s).\n",
                      "Extra: the cancel message"},
        // Where the last pieces differ and no two change places, the list ends there.
        DescribedCase{"the last piece another",
                      "\nTotal amount owed, including interest, is $11.11.\nYou will have to make "
                      "3 payment(s).\n",
                      "\nTotal amount owed, including interest, is $11.11.\nOrder cancelled.  "
                      "Please visit Purrvale again.\n",
                      "the cancel message"},
        DescribedCase{"text nothing explains", "Welcome to Purrvale Online.\n", "Hello there\n",
                      "the shop writes \"Welcome to Purrvale Online.\\n\", the program \"Hello "
                      "there\\n\""}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Ends, Described,
    ::testing::Values(
        DescribedCase{"a crash", statement, statement.substr(0, 40), "SIGSEGV", "", std::nullopt,
                      SIGSEGV},
        DescribedCase{
            "a Java exception", statement, "",
            "an uncaught Java exception, whose last line is \"\\tat Shop.main(Shop.java:9)\"",
            "Exception in thread \"main\" java.util.NoSuchElementException\n\tat "
            "Shop.main(Shop.java:9)\n",
            1},
        DescribedCase{"a C++ exception", statement, "", "an uncaught C++ exception",
                      "terminate called after throwing an instance of 'std::out_of_range'\n",
                      std::nullopt, SIGABRT},
        DescribedCase{"a file refused", statement, "", "a file it may not open",
                      "log.txt: Permission denied\n", 1},
        DescribedCase{"the network refused", statement, "", "the network",
                      "socket: Network is unreachable\n", 1},
        DescribedCase{"an exit status", statement, statement.substr(0, 40),
                      "exit status 0: main returns 0", "", 2},
        DescribedCase{"standard error alone", statement, statement + "x",
                      "Its last line there is \"total=7\"", "debug\ntotal=7\n"}),
    case_name);

// The shop's own visit ties the difference to the typed line it answers.
TEST(WhereItDiffers, NamesTheTypedLineAndWhatTheShopWritesAfterIt) {
    const std::string input = "a f 2\na T 1\nq\n\n";
    const std::string expected = expected_output(input, true);
    const std::string answer = "Enter product code: F)ood, L)itter, T)oy and amount to order: ";
    const std::size_t second = expected.find(answer, expected.find(answer) + 1) + answer.size();
    const std::string actual =
        expected.substr(0, second) + "Unknown item, please try again.\n" + command_prompt;
    const RunReport run{actual, "", {0, std::nullopt}};
    const std::string hint =
        hint_for(Failure{expected, actual, run, first_difference(expected, actual), true, input});
    EXPECT_NE(hint.find("After line 2, \"a T 1\\n\", the shop writes the product prompt of an "
                        "add, the basket statement (total $11.00), an empty line and the "
                        "command prompt; the program wrote the product prompt of an add, the "
                        "refusal of an unknown product code, an empty line and the command "
                        "prompt: no basket statement."),
              std::string::npos)
        << hint;
}

TEST(WhereItDiffers, SaysWhenAPieceIsMissing) {
    const std::string input = "a f 2\nc\n5\n\n";
    const std::string expected = expected_output(input, true);
    const std::string minimum = "Minimum monthly payment is $3.00.\n";
    std::string actual = expected;
    actual.erase(actual.find(minimum), minimum.size());
    const RunReport run{actual, "", {0, std::nullopt}};
    const std::string hint =
        hint_for(Failure{expected, actual, run, first_difference(expected, actual), true, input});
    EXPECT_NE(hint.find("Missing: the minimum payment, which the shop writes here."),
              std::string::npos)
        << hint;
    EXPECT_NE(hint.find("After line 2, \"c\\n\""), std::string::npos) << hint;
}

// A program that drops what follows an answer on its line: where a line holds four answers or
// more, the hint says answers typed ahead are read; where none holds more than three, the
// input says too little for it. Words are counted where they start, blanks and tabs between.
TEST(TypedAhead, IsNamedWhereALineHoldsMoreThanThreeAnswers) {
    const auto first_words = [](const std::string& input) {
        std::string kept;
        for (std::size_t at = 0; at < input.size();) {
            const std::size_t end = input.find('\n', at);
            const std::string line = input.substr(at, end - at);
            kept += line.substr(0, line.find_first_of(" \t")) + "\n";
            at = end + 1;
        }
        return kept;
    };
    for (const auto& [input, named] : {std::pair{std::string("a f 5\tc\n5\n\n"), true},
                                       std::pair{std::string(" a\tf  5 c \n5\n\n"), true},
                                       std::pair{std::string("a f 5\nc\n5\n\n"), false}}) {
        const std::string expected = expected_output(input, true);
        const std::string actual = expected_output(first_words(input), true);
        const RunReport run{actual, "", {0, std::nullopt}};
        const std::string hint = hint_for(
            Failure{expected, actual, run, first_difference(expected, actual), true, input});
        EXPECT_EQ(hint.find("Answers typed ahead on one line are read") != std::string::npos, named)
            << visible(input) << ": " << hint;
    }
}

// Fields as printf writes them: money has two decimals after its point, and nothing after.
TEST(HintText, TellsAFieldOfMoneyFromTextThatOnlyStartsLikeOne) {
    const struct {
        const char* text;
        bool money;
        bool field;
    } cases[] = {
        {"  7.00", true, true},  {"-4.40", true, true}, {"12.3x", true, false},
        {"12.345", true, false}, {"7.0", true, false},  {"7", false, true},
        {"  -12", false, true},  {"12a", false, false}, {".50", true, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_field(c.text, c.money), c.field) << c.text << (c.money ? " as money" : "");
    }
    EXPECT_EQ(money_in("  2 cat food   $  7.00 and 12.3x"), std::vector<std::int64_t>{700});
}

// The pieces the hints name are the shop's own: cut into pieces, the shop's output of every
// named check holds no piece the hints do not know, and each fixed text they know is one that
// the shop writes in one of them.
TEST(OutputPieces, AreTheShopsOwn) {
    std::string all;
    for (const NamedCheck& check : named_checks()) {
        for (const bool details : {true, false}) {
            const std::string output = expected_output(check.input, details);
            for (const Piece& piece : output_pieces(output, 0, output.size())) {
                EXPECT_NE(piece.kind, PieceKind::other)
                    << check.name << ": " << visible(piece.text);
            }
            all += output;
        }
    }
    for (const FixedText& text : fixed_texts()) {
        EXPECT_NE(all.find(text.text), std::string::npos) << visible(text.text);
    }
}

// A run that did not end gets the hint of what it was seen doing, and never the other's.
TEST(HangHints, FollowWhatTheRunWasSeenDoing) {
    const struct {
        HangKind hang;
        const char* says;
        const char* never;
    } cases[] = {
        {HangKind::asleep, "waits for input that never comes", "loop"},
        {HangKind::loops, "computes without reading", "closing pause"},
        {HangKind::sleeps, "sleeps on a clock", "closing pause"},
        {HangKind::far, "If it waits at the closing pause", "sleeps on a clock"},
    };
    for (const auto& c : cases) {
        RunReport run;
        run.timed_out = true;
        run.hang = c.hang;
        const std::string hint = hint_for_limit(run);
        EXPECT_NE(hint.find(c.says), std::string::npos) << hint;
        EXPECT_EQ(hint.find(c.never), std::string::npos) << hint;
    }
    // Computing once it has written all the shop writes, it loops at the closing pause.
    RunReport looping;
    looping.timed_out = true;
    looping.hang = HangKind::loops;
    EXPECT_NE(hint_for_limit(looping, true).find("computes without reading at the closing pause"),
              std::string::npos)
        << hint_for_limit(looping, true);
}

}  // namespace
}  // namespace purrvale::check
