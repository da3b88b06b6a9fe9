/*
 * Recognises particular known mistakes behind a failing run. `known_pattern_hint` tries, in order,
 * the payment-details setting, a line end too many or too few, and `hint_for_lines`.
 * `hint_for_lines` tries a trailing blank, then a list of line matchers, then the minimum payment,
 * then fixed texts. `first_of` takes the first non-empty hint, but every hint in its list is
 * computed before the choice, so every matcher runs and the order only decides which one wins. The
 * matchers compare the two differing lines, whole outputs and the typed input.
 */
#include "checker/judging/hints/known_patterns.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <numeric>
#include <vector>

#include "checker/judging/hints/hint_text.hpp"
#include "checker/judging/hints/output_pieces.hpp"
#include "common/number_scan.hpp"
#include "common/round_cents.hpp"
#include "common/white_space.hpp"
#include "payment/interest.hpp"
#include "payment/minimum_payment.hpp"

namespace purrvale::check {
namespace {

// The first output line when payment details are on. It is tested with `starts_with` on the whole
// output.
constexpr std::string_view notice = "This version of the sample program prints payment details.\n";
// Its presence anywhere in a text is taken to mean that schedule lines were written.
constexpr std::string_view schedule_start = "interest = ";
// `agree` compares at most this many bytes, and fewer where a remainder is shorter.
constexpr std::size_t stretch_compared = 400;  // how much must agree after a line end moved

// Returns a copy of the first non-empty hint, or empty when every hint is empty.
std::string first_of(std::initializer_list<std::string> hints) {
    const auto* found =
        std::find_if(hints.begin(), hints.end(), [](const std::string& h) { return !h.empty(); });
    return found == hints.end() ? std::string() : *found;
}

// Strips only leading blanks. A field that is all blanks gives an empty view.
std::string_view trimmed(std::string_view field) {
    const std::size_t start = field.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : field.substr(start);
}

// A statement line "%3d cat food   $%6.2f": the widths of its quantity and amount fields.
struct ItemLine {
    // The label that matched. The statement-width check needs it to compare quantities only
    // between lines of the same item.
    std::string_view label;
    // The number of bytes before the label, counting the blanks the width adds.
    std::size_t quantity_width;
    // The number of bytes after the label.
    std::size_t amount_width;
    // The quantity without its padding, used to check that both lines show the same value.
    std::string_view quantity;
    // The amount without its padding, used the same way.
    std::string_view amount;
};

// Tries the three labels in turn and takes the first whose left side is a count field and whose
// right side is a money field. "  3 cat food   $  7.00" gives widths 3 and 6, quantity "3" and
// amount "7.00".
std::optional<ItemLine> item_line(std::string_view line) {
    for (const std::string_view label : {" cat food   $", " cat litter  ", " cat toys    "}) {
        const std::size_t at = line.find(label);
        if (at != std::string_view::npos && is_field(line.substr(0, at), false) &&
            is_field(line.substr(at + label.size()), true)) {
            return ItemLine{label, at, line.size() - at - label.size(), trimmed(line.substr(0, at)),
                            trimmed(line.substr(at + label.size()))};
        }
    }
    return std::nullopt;
}

// Only for a program that went on to the end of the payment plan.
std::string hint_for_details(const Failure& failure) {
    // Only outputs that reached the amount owed are judged here, so a program that stopped earlier
    // is left to the other matchers.
    if (!contains(failure.actual, "Total amount owed")) {
        return {};
    }
    const bool schedule_written = contains(failure.actual, schedule_start);
    // With details off, schedule lines without the notice are one case. The two checks below, with
    // details on, split on whether the notice was printed.
    if (!failure.details_on && schedule_written && !starts_with(failure.actual, notice)) {
        return "It prints schedule lines but not the opening notice: with the payment details on "
               "the program prints both, with them off neither.";
    }
    // Neither the notice nor the schedule appears, although the expected output has schedule
    // lines. This points to a program built for the other setting.
    if (failure.details_on && contains(failure.expected, schedule_start) && !schedule_written &&
        !starts_with(failure.actual, notice)) {
        return "It prints neither the opening notice nor the schedule lines, which the payment "
               "details setting expected here prints: was it built with them off? Then check it "
               "with --details off.";
    }
    if (failure.details_on && contains(failure.expected, schedule_start) && !schedule_written) {
        return "It prints the opening notice but no schedule lines: with the payment details on "
               "the program prints both, with them off neither.";
    }
    return {};
}

// A line end too many or too few where the outputs part, with the rest agreeing.
std::string hint_for_line_end(const Failure& failure, const Difference& difference) {
    // The outputs agree before `offset`, so the same offset serves both texts.
    const std::size_t at = difference.offset;
    const auto agree = [](std::string_view a, std::string_view b) {
        // Needs at least one byte on each side. A line end at the very end of either output is
        // therefore never reported here.
        const std::size_t length = std::min({a.size(), b.size(), stretch_compared});
        return length > 0 && a.substr(0, length) == b.substr(0, length);
    };
    // After the last line with text; empty lines between it and the place are counted.
    const std::vector<std::string> before = split_lines(failure.expected.substr(0, at));
    std::size_t empty_lines = 0;
    while (empty_lines < before.size() &&
           without_line_end(before[before.size() - 1 - empty_lines]).empty()) {
        ++empty_lines;
    }
    std::string where = " at the start";
    if (empty_lines < before.size()) {
        where = " after " + visible(without_line_end(before[before.size() - 1 - empty_lines]));
        if (empty_lines != 0) {
            where += empty_lines == 1
                         ? " and the empty line after it"
                         : " and the " + std::to_string(empty_lines) + " empty lines after it";
        }
    }
    // The program has an extra '\n' at the offset and then agrees with the shop: expected "A\nB"
    // against actual "A\n\nB" parts at offset 2, and this test holds. The test below is the same
    // with the two sides swapped.
    if (at < failure.actual.size() && failure.actual[at] == '\n' &&
        agree(failure.actual.substr(at + 1), failure.expected.substr(at))) {
        return "A line end too many" + where + ".";
    }
    if (at < failure.expected.size() && failure.expected[at] == '\n' &&
        agree(failure.actual.substr(at), failure.expected.substr(at + 1))) {
        return "A line end missing" + where + ".";
    }
    return {};
}

// Width is blamed only when the values agree. A quantity counts only with the same label, an
// amount with the same trimmed text, and the total of " 11.00." against "11.00." fires the third
// check.
std::string hint_for_statement_width(const std::string& expected, const std::string& actual) {
    const std::optional<ItemLine> want = item_line(expected);
    const std::optional<ItemLine> got = item_line(actual);
    if (want && got) {
        // Only where the values agree: a wrong value of another width is no matter of width.
        if (want->quantity_width != got->quantity_width && want->label == got->label &&
            want->quantity == got->quantity) {
            return "A quantity in the statement is not 3 wide: it is printed with \"%3d\".";
        }
        if (want->amount_width != got->amount_width && want->amount == got->amount) {
            return "An amount in the statement is not 6 wide: amounts are printed with \"%6.2f\", "
                   "at least six characters with blanks on the left.";
        }
    }
    constexpr std::string_view total_start = "Order total is $";
    const auto want_total = between(expected, total_start, ".");
    const auto got_total = between(actual, total_start, ".");
    if (want_total && got_total && is_field(*want_total, true) && is_field(*got_total, true) &&
        want_total->size() != got_total->size() && trimmed(*want_total) == trimmed(*got_total)) {
        return "The order total is not 6 wide: it is printed with \"%6.2f\".";
    }
    return {};
}

std::string hint_for_minimum(const std::string& actual, std::string_view expected_output,
                             std::size_t offset) {
    // Needs exactly one amount in the program's line and an order total before the offset in the
    // shop's output.
    const std::vector<std::int64_t> shown = money_in(actual);
    const std::optional<std::int64_t> total = order_total_before(expected_output, offset);
    if (shown.size() != 1 || !total) {
        return {};
    }
    // The rate alone, without floor or cap. For example, a total of 10000 cents at 2% gives 200.
    const std::int64_t two_percent =
        round_cents(static_cast<double>(*total) * minimum_payment_percent / 100.0);
    // The program showed the bare rate where that falls below the floor, so the floor was left
    // out.
    if (shown[0] == two_percent && two_percent < minimum_payment_floor_cents) {
        return "The minimum has no floor: it is " + minimum_rate_text() +
               " of the total, but never below " + minimum_floor_text() +
               " (and never more than the total).";
    }
    // Only the floor left uncapped: another value is for the numbers to explain.
    if (shown[0] == minimum_payment_floor_cents && *total < minimum_payment_floor_cents) {
        return "The minimum is never more than the order total: for a total of " +
               minimum_floor_text() + " or less it is the total itself.";
    }
    return {};
}

// Needs the same number of amounts on both lines. Every pair must be equal or exactly one cent
// apart, and any larger gap gives nothing. Amounts {1500, 2000} against {1501, 2000} differ at
// index 0.
std::string hint_for_cent_off(const std::string& expected, const std::string& actual) {
    const std::vector<std::int64_t> want = money_in(expected);
    const std::vector<std::int64_t> got = money_in(actual);
    if (want.size() != got.size() || want.empty()) {
        return {};
    }
    std::size_t differing = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] != got[i]) {
            if (std::llabs(want[i] - got[i]) != 1) {
                return {};
            }
            where = differing == 0 ? i : where;
            ++differing;
        }
    }
    if (differing == 0) {
        return {};
    }
    // The kind of line is told by how the shop's line starts.
    if (starts_with(expected, schedule_start)) {
        return where == 0 ? "A cent off in the interest: it is " + interest_rate_text() +
                                " of the balance, rounded to the nearest cent with halves up (add "
                                "0.5, then cut the fraction)."
                          : std::string(
                                "A cent off in the schedule: each payment's principal is "
                                "the payment less its interest, and the balance falls by "
                                "the principal.");
    }
    if (starts_with(expected, "Minimum monthly payment")) {
        return "A cent off in the minimum: " + minimum_rate_text() +
               " of the order total, rounded to the nearest cent with halves up.";
    }
    if (starts_with(expected, "Total amount owed")) {
        return "A cent off in the total owed: it is every payment added up, interest included, "
               "in whole cents.";
    }
    return "A cent off: amounts are whole cents, shown as dollars with two decimals.";
}

// Both lines must hold only digits between the fixed start and end, and the counts must be one
// apart, as in "12" against "13".
std::string hint_for_payments(const std::string& expected, const std::string& actual) {
    constexpr std::string_view start = "You will have to make ";
    constexpr std::string_view end = " payment(s).";
    const auto want = between(expected, start, end);
    const auto got = between(actual, start, end);
    const auto want_count = want ? digits_value(*want) : std::nullopt;
    const auto got_count = got ? digits_value(*got) : std::nullopt;
    if (want_count && got_count && std::llabs(*want_count - *got_count) == 1) {
        return "The number of payments is off by one: it is the total owed divided by the monthly "
               "payment, rounded up, so a last smaller payment counts too.";
    }
    return {};
}

// A fixed text that the program began to write, but not as it is.
std::string hint_for_fixed_text(const Difference& difference) {
    // The position of the difference must fall inside a fixed text, and the program's line must
    // repeat the first three characters of that text at the same place. `column` is 1-based, hence
    // the `- 1`.
    constexpr std::size_t begun = 3;
    const std::string_view line = difference.expected_line;
    const std::string_view actual = difference.actual_line;
    const std::size_t column = difference.column - 1;
    for (const FixedText& fixed : fixed_texts()) {
        const std::size_t at = line.find(fixed.text);
        if (at != std::string_view::npos && at <= column && column < at + fixed.text.size() &&
            actual.substr(at, begun) == fixed.text.substr(0, begun)) {
            return std::string(fixed.prompt ? "A prompt's text differs: it is exactly "
                                            : "A message's text differs: it is exactly ") +
                   visible(fixed.text) +
                   (fixed.prompt ? ", ending in a blank, with no line end." : ".");
        }
    }
    return {};
}

// The first month's interest is nought; later ones are the rate of what was still owed before that
// month's payment. Taken on the balance after the payment, it comes out smaller.
std::string hint_for_interest_after_payment(const std::string& expected,
                                            const std::string& actual) {
    // Works on the three amounts of a schedule line. The third plus the second is taken as what
    // was owed, the first plus the second as the payment. For {150, 850, 9150} these give 10000
    // and 1000, which leaves 9000. The hint fires only when the program's interest differs from
    // the shop's and equals `interest_due(9000)`.
    const std::vector<std::int64_t> want = money_in(expected);
    const std::vector<std::int64_t> got = money_in(actual);
    if (!starts_with(expected, schedule_start) || want.size() != 3 || got.size() != 3) {
        return {};
    }
    const std::int64_t owed_before = want[2] + want[1];
    const std::int64_t payment = want[0] + want[1];
    // Clamped at 0, so a final payment larger than what was owed does not give a negative balance.
    const std::int64_t after_payment = std::max<std::int64_t>(owed_before - payment, 0);
    if (got[0] != want[0] && got[0] == interest_due(static_cast<std::int32_t>(after_payment))) {
        return "The interest is charged on a balance that already had the payment taken off: "
               "each month's interest is " +
               interest_rate_text() + " of the balance still owed before that month's payment.";
    }
    return {};
}

// Texts of the schedule and the messages that a likely slip spells otherwise.
std::string hint_for_spelling(const std::string& expected, const std::string& actual) {
    // Needs both the shop's spelling on its line and the other spelling on the program's.
    if (contains(expected, "principle = ") && contains(actual, "principal")) {
        return R"(The schedule line says "principle", as the shop spells it, not "principal".)";
    }
    return {};
}

// The program went on at the difference with what the shop writes after its statement.
bool statement_left_out(const Failure& failure) {
    // Looks at the single output piece at the offset. When it is a statement, the program's next
    // 24 bytes must match the 24 bytes that follow that statement in the shop's output.
    constexpr std::size_t agreeing = 24;
    const std::size_t at = failure.difference->offset;
    const std::vector<Piece> pieces = output_pieces(failure.expected, at, 1);
    if (pieces.empty() || pieces.front().kind != PieceKind::statement) {
        return false;
    }
    const std::size_t after = at + pieces.front().text.size();
    return failure.actual.substr(at, agreeing) == failure.expected.substr(after, agreeing);
}

// What the shop answers that the program did not: a command, a statement, an amount.
std::string hint_for_answers(const Failure& failure, const std::string& expected,
                             const std::string& actual) {
    // The program answered "Unknown command." where the shop did not. The search looks back from
    // the offset in the program's output: an "Unknown item" after the last code prompt means the
    // amount of the unknown code was taken as a command.
    constexpr std::string_view unknown_command = "Unknown command.";
    constexpr std::string_view statement = "Your shopping basket contains:";
    if (contains(actual, unknown_command) && !contains(expected, unknown_command)) {
        // The last answer before was an unknown product code: its amount was left for a command.
        const std::size_t at = failure.difference->offset;
        const std::size_t item = failure.actual.rfind("Unknown item", at);
        const std::size_t code_prompt = failure.actual.rfind("Enter product code", at);
        if (item != std::string_view::npos &&
            (code_prompt == std::string_view::npos || item > code_prompt)) {
            return "An unknown product code still takes its amount: the amount is read, then "
                   "the message and the statement are shown.";
        }
        return "A command the shop knows was taken as unknown: A, D, C and Q each work in "
               "either case.";
    }
    // The program printed no statement where the shop printed one, and went on with what follows
    // the statement.
    if (contains(expected, statement) && !contains(actual, statement) &&
        statement_left_out(failure)) {
        return "The basket statement is shown after every command but quit: after a delete, "
               "an unknown command and a refused checkout too.";
    }
    return {};
}

// A payment is whole cents worked out from its digits, and what is below a cent is cut.
std::string hint_for_payment_cents(const std::string& expected, const std::string& actual) {
    // The shop's line shows a schedule, the amount owed, or a blank line, and any of these is
    // taken to mean that the payment was accepted. The two cases are a refusal the program missed
    // and a refusal the shop never gave.
    constexpr std::string_view refused = "I'm sorry, the monthly payment must be at least";
    const bool accepted_here = contains(expected, schedule_start) ||
                               contains(expected, "Total amount owed") ||
                               starts_with(expected, "\n");
    if (contains(expected, refused) && !contains(actual, refused)) {
        return "A payment is cut to whole cents, not rounded: 9.199 is $9.19, below a minimum "
               "of $9.20.";
    }
    if (contains(actual, refused) && !contains(expected, refused) && accepted_here) {
        return "A payment is worked out in cents from its digits: through a binary float, "
               "9.20 times 100 is 919.999..., which cuts to 919 cents. Round to the nearest cent "
               "first, or read the digits.";
    }
    return {};
}

// Only the six white-space characters are white space, and every other byte is a character
// like any other: 0xff too, which a char compared with EOF takes for the end of input.
std::string hint_for_other_bytes(const Failure& failure, const std::string& expected,
                                 const std::string& actual) {
    // Applies only when the shop reported an unknown command or item and the program's line
    // reports nothing unknown. The cause is then looked for in the typed input.
    const bool answered =
        contains(expected, "Unknown command.") || contains(expected, "Unknown item");
    if (!answered || contains(actual, "Unknown")) {
        return {};
    }
    const std::string_view after = failure.actual.substr(failure.difference->offset);
    // The program's output turns to the cancellation at the very offset, and the input holds that
    // byte.
    if (contains(failure.input, "\xff") && starts_with(after, "\nOrder cancelled")) {
        return "A byte of 0xff was taken for the end of input: getchar() returns an int, and "
               "stored in a char, 0xff equals EOF. Keep it in an int until it is compared.";
    }
    constexpr std::string_view not_white = "\x1c\x1d\x1e\x1f\x85\xa0";
    // Fires on any byte of `not_white` anywhere in the input.
    if (failure.input.find_first_of(not_white) != std::string_view::npos) {
        return "Only blank, tab, line feed, vertical tab, form feed and carriage return are "
               "white space: a byte such as 0x1c, 0x85 or 0xa0 is an unknown command or product "
               "code (Python's str.isspace counts them as white space).";
    }
    return {};
}

// A payment is read up to the first character that cannot continue it: "5x" pays 5.
std::string hint_for_payment_text(const Failure& failure, const std::string& expected,
                                  const std::string& actual) {
    // A digit directly followed by a letter anywhere in the input sets the flag. 'e' and 'E' do
    // not count, because they can continue a number as an exponent.
    constexpr std::string_view prompt = "How much do you want to pay each month? ";
    bool number_then_letter = false;
    for (std::size_t at = 1; at < failure.input.size(); ++at) {
        // Cast to `unsigned char` first, because `std::isalpha` takes only values representable as
        // `unsigned char`, or EOF.
        const auto c = static_cast<unsigned char>(failure.input[at]);
        number_then_letter = number_then_letter || (is_digit(failure.input[at - 1]) &&
                                                    std::isalpha(c) != 0 && c != 'e' && c != 'E');
    }
    const std::size_t asked = expected.find(prompt);
    // The prompt must come at the same offset in both outputs, so the two programs were asked for
    // the payment at the same point.
    if (!number_then_letter || asked == std::string::npos || actual.find(prompt) != asked) {
        return {};
    }
    const std::string_view after_prompt = std::string_view(expected).substr(asked + prompt.size());
    const bool paid = starts_with(after_prompt, schedule_start) || starts_with(after_prompt, "\n");
    // Where the shop went on with a schedule or a blank line, the program did not begin a schedule
    // line.
    if (paid && actual.substr(asked + prompt.size(), schedule_start.size()) != schedule_start) {
        return "A payment is read as a number up to the first character that cannot continue "
               "it: \"5x\" pays $5.00, and the 'x' is left for the closing pause. A read of a "
               "whole word or line that refuses the 'x' waits for more instead.";
    }
    return {};
}

// Answers typed ahead on one line are all read: nothing is dropped at a line end.
std::string hint_for_typed_ahead(const Failure& failure) {
    // Counts the most words on any one typed line. More than three, together with fewer statements
    // than the shop printed, points to answers dropped at a line end.
    constexpr std::string_view statement = "Your shopping basket contains:";
    std::size_t words_on_a_line = 0;
    for (const std::string& line : split_lines(failure.input)) {
        std::size_t words = 0;
        for (std::size_t at = 0; at < line.size(); ++at) {
            const bool starts_word =
                !is_white_space(line[at]) && (at == 0 || is_white_space(line[at - 1]));
            words += starts_word ? 1U : 0U;
        }
        words_on_a_line = std::max(words_on_a_line, words);
    }
    const auto statements = [&](std::string_view text) {
        std::size_t count = 0;
        for (std::size_t at = text.find(statement); at != std::string_view::npos;
             at = text.find(statement, at + 1)) {
            ++count;
        }
        return count;
    };
    if (words_on_a_line > 3 && statements(failure.actual) < statements(failure.expected)) {
        return "Answers typed ahead on one line are read one after another: nothing is dropped "
               "at the end of a line (read with scanf, not a line at a time).";
    }
    return {};
}

// Every decimal point of the line a decimal comma, and nothing else different: the program
// prints numbers as the locale it runs in says.
std::string hint_for_decimal_comma(const std::string& expected, const std::string& actual) {
    // A ',' is turned into '.' only between two digits, and only where the shop's line has '.' at
    // the same index. The line must then equal the shop's exactly: "Order total is $ 11,00."
    // against "Order total is $ 11.00." fires the hint.
    std::string as_points = actual;
    bool commas = false;
    for (std::size_t i = 1; i + 1 < as_points.size(); ++i) {
        const auto digit = [&](std::size_t at) {
            return as_points[at] >= '0' && as_points[at] <= '9';
        };
        if (as_points[i] == ',' && digit(i - 1) && digit(i + 1) && expected.size() > i &&
            expected[i] == '.') {
            as_points[i] = '.';
            commas = true;
        }
    }
    if (!commas || as_points != expected) {
        return {};
    }
    return "It prints a decimal comma where the shop prints a decimal point: it follows the "
           "locale it runs in (LANG, LC_NUMERIC or LC_ALL, here one with a decimal comma). The "
           "shop prints a point in every locale: leave the locale as the program starts (no "
           "setlocale(LC_ALL, \"\"), no Locale.setDefault), or format numbers in the C locale.";
}

// Compares the two differing lines without their line ends.
std::string hint_for_lines(const Failure& failure, const Difference& difference) {
    const std::string expected = without_line_end(difference.expected_line);
    const std::string actual = without_line_end(difference.actual_line);
    // The program's line is the shop's line followed only by blanks.
    if (actual.size() > expected.size() && starts_with(actual, expected) &&
        actual.find_first_not_of(' ', expected.size()) == std::string::npos) {
        return "A trailing blank at the end of the line.";
    }
    std::string found = first_of(
        {hint_for_decimal_comma(expected, actual), hint_for_statement_width(expected, actual),
         hint_for_interest_after_payment(expected, actual), hint_for_cent_off(expected, actual),
         hint_for_payments(expected, actual), hint_for_spelling(expected, actual),
         hint_for_other_bytes(failure, expected, actual), hint_for_typed_ahead(failure),
         hint_for_payment_cents(expected, actual), hint_for_payment_text(failure, expected, actual),
         hint_for_answers(failure, expected, actual)});
    if (!found.empty()) {
        return found;
    }
    // Reached only when no matcher above found anything and both lines are minimum-payment lines.
    if (starts_with(expected, "Minimum monthly payment is $") &&
        starts_with(actual, "Minimum monthly payment is $")) {
        return hint_for_minimum(actual, failure.expected, difference.offset);
    }
    // The last resort: a fixed text the program began to write but spelled otherwise.
    return hint_for_fixed_text(difference);
}

}  // namespace

// Reads `failure.difference` without checking it, so it must be set before this is called.
std::string known_pattern_hint(const Failure& failure) {
    return first_of({hint_for_details(failure), hint_for_line_end(failure, *failure.difference),
                     hint_for_lines(failure, *failure.difference)});
}

std::string hint_for_output_length(const Failure& failure) {
    // An output that is a start of the shop's, an empty one included, gives the early-stop
    // sentence. This also holds when the two outputs are equal.
    if (starts_with(failure.expected, failure.actual)) {
        return "The output stops early: is the rest lost in a buffer? Everything written must "
               "reach standard output before the program ends.";
    }
    if (starts_with(failure.actual, failure.expected)) {
        return "It writes more than the shop does after the closing text.";
    }
    return {};
}

}  // namespace purrvale::check
