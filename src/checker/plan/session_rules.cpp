/*
 * Decides whether a session's typed answers fix every byte of the shop's output, by checking each
 * step's text against what the shop's own readers take exactly and then replaying the order.
 * output_is_fixed checks the pause, the form of each step and how each step is kept apart from the
 * next. It then replays the basket through order_end, and payments_are_fixed requires the payments
 * after the order to be refused until the last one. amount_value and payment_cents first screen
 * the text by hand, then run the shop's real readers over an in-memory console and require the
 * whole text to be read.
 */
#include "checker/plan/session_rules.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>

#include "common/console_input.hpp"
#include "common/console_output.hpp"
#include "common/decimal_reader.hpp"
#include "common/integer_reader.hpp"
#include "common/memory_console.hpp"
#include "common/memory_streams.hpp"
#include "common/number_scan.hpp"
#include "common/white_space.hpp"
#include "ordering/basket_statement.hpp"
#include "ordering/order_dialogue.hpp"
#include "payment/minimum_payment.hpp"
#include "payment/repayment_schedule.hpp"
#include "payment/typed_amount.hpp"

namespace purrvale::check {
namespace {

constexpr std::size_t max_significant_digits = 10;
// Both bounds are checked by is_exact_decimal against the number as written, after any exponent
// has moved the point.
constexpr std::size_t max_decimal_places = 4;

// The shop's own readers, run on one answer's text, leave nothing unread.
bool all_taken(MemoryConsole& console) {
    // A reader that stopped early, for example before a trailing blank in "12 ", leaves a
    // character to peek, so the answer is not exact.
    return console.in.peek() == ConsoleInput::end_of_input;
}

// Every byte but white space is read as a command or a product code: control characters and
// bytes of 0x80 and above are "any other character".
bool is_command_character(char c) {
    return !is_white_space(c);
}

bool all_white_space(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_white_space);
}

// A decimal the rules convert exactly: a sign, digits, and a point with digits after it, at
// least one digit in all; then, where it has one, an exponent of at most two digits ("920e-2"),
// or an exponent mark with no digits, which counts as none ("9.20e", "9.20E+"). Its value has at
// most `max_significant_digits` significant digits and `max_decimal_places` decimal places.
bool is_exact_decimal(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    std::size_t significant = 0;
    std::size_t digits = 0;
    // Kept signed because an exponent can push it below zero: "920e2" has 0 places before the
    // exponent and -2 after it.
    long decimals = 0;
    bool after_point = false;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        const char c = text[at];
        // Only the first point is taken as the point; a second one fails the digit test below, so
        // "1.2.3" is refused.
        if (c == '.' && !after_point) {
            after_point = true;
            continue;
        }
        if (!is_digit(c)) {
            return false;
        }
        ++digits;
        decimals += after_point ? 1 : 0;
        // Leading zeros are not significant but later ones are: "0.0050" counts 2 significant
        // digits and 4 decimal places.
        if (significant > 0 || c != '0') {
            ++significant;
        }
    }
    if (at < text.size()) {
        ++at;  // the exponent mark
        // The sign is read before it is skipped, so "920e-2" gives negative = true and exponent
        // "2".
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        const std::string_view exponent = text.substr(at);
        if (exponent.size() > 2 || !std::all_of(exponent.begin(), exponent.end(), is_digit)) {
            return false;
        }
        // The exponent has at most two digits, so stol cannot overflow; an empty exponent shifts
        // by nothing.
        const long shift = exponent.empty() ? 0 : std::stol(std::string(exponent));
        // A negative exponent adds places: "920e-2" gives 0 + 2 = 2, and "1.5e3" gives 1 - 3 = -2,
        // which passes.
        decimals += negative ? shift : -shift;
    }
    // digits > 0 refuses texts such as "+", "." and "e5", which contain no digit at all.
    return digits > 0 && significant <= max_significant_digits &&
           decimals <= static_cast<long>(max_decimal_places);
}

bool letter_matches(const Step& step) {
    // Setting bit 0x20 folds the ASCII capitals onto lower case ('Q' becomes 'q'). It moves no
    // other byte onto a, d, c or q.
    const char lower = static_cast<char>(step.letter | 0x20);
    switch (step.kind) {
        case StepKind::add:
            return lower == 'a';
        case StepKind::remove:
            return lower == 'd';
        case StepKind::checkout:
            return lower == 'c';
        case StepKind::quit:
            return lower == 'q';
        case StepKind::unknown_command:
            // An unknown command must not fold to a known letter, so a step marked unknown with
            // letter 'A' is not well formed.
            return lower != 'a' && lower != 'd' && lower != 'c' && lower != 'q';
        case StepKind::payment:
            return true;
    }
    return false;
}

bool is_well_formed(const Step& step) {
    if (!all_white_space(step.before)) {
        return false;
    }
    if (step.kind == StepKind::payment) {
        // A payment line is all amount, so its letter, code and the blanks inside it play no part.
        return payment_cents(step.amount).has_value();
    }
    if (!is_command_character(step.letter) || !letter_matches(step)) {
        return false;
    }
    if (step.kind != StepKind::add && step.kind != StepKind::remove) {
        return true;
    }
    // Only add and remove carry a product code and an amount, each preceded by blanks only.
    return all_white_space(step.before_code) && is_command_character(step.code) &&
           all_white_space(step.before_amount) && amount_value(step.amount).has_value();
}

// The first character after a number must not continue it: a digit continues an amount, and a
// digit, a point or an exponent mark a payment. Payments are also kept apart by white space.
bool ends_apart(const Step& step, std::string_view next, bool next_is_payment) {
    if (next.empty()) {
        return true;
    }
    const char c = next.front();
    if (step.kind == StepKind::add || step.kind == StepKind::remove) {
        return !is_digit(c);
    }
    if (step.kind == StepKind::payment) {
        // An empty amount is treated as if it ended in a digit, so its exponent counts as closed.
        const char last = step.amount.empty() ? '0' : step.amount.back();
        // The amount ends in an exponent mark or its sign ("9.20e", "9.20e+"), so a sign that
        // follows could be taken as the exponent's.
        const bool exponent_open = last == 'e' || last == 'E' || last == '+' || last == '-';
        // Two payments in a row need white space between them, because the text of one could
        // otherwise run into the next.
        return next_is_payment ? is_white_space(c)
                               : !is_digit(c) && c != '.' && c != 'e' && c != 'E' &&
                                     !(exponent_open && (c == '+' || c == '-'));
    }
    // Commands without a number are one letter long, so no character that follows can extend them.
    return true;
}

bool steps_are_apart(const Session& session) {
    const std::vector<Step>& steps = session.steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool last = i + 1 == steps.size();
        // The last step is followed by the pause's first character, and every other step by the
        // first character of the step after it.
        const std::string next_start =
            last ? session.pause.substr(0, 1) : std::string(1, first_character(steps[i + 1]));
        if (!ends_apart(steps[i], next_start, !last && steps[i + 1].kind == StepKind::payment)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The basket holds one quantity for each product index. Codes that product_index does not know
// change nothing, but their amount must still be an integer.
std::optional<OrderEnd> order_end(const std::vector<Step>& steps) {
    std::array<std::int64_t, 3> basket{};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        switch (step.kind) {
            case StepKind::add:
            case StepKind::remove: {
                const std::optional<std::int32_t> amount = amount_value(step.amount);
                if (!amount) {
                    return std::nullopt;
                }
                if (const std::optional<std::size_t> product = product_index(step.code)) {
                    // Widened to 64 bits before it is negated, so removing -2147483648 does not
                    // overflow.
                    basket[*product] +=
                        step.kind == StepKind::add ? *amount : -std::int64_t{*amount};
                    // Checked after every change, so a basket that leaves the range for a while
                    // ends the replay even if a later step would bring it back.
                    if (!basket_fits_in_cents(basket[0], basket[1], basket[2])) {
                        return std::nullopt;
                    }
                }
                break;
            }
            case StepKind::checkout:
                // A checkout with any negative quantity is not accepted, and the dialogue goes on
                // reading commands.
                if (std::none_of(basket.begin(), basket.end(), [](auto q) { return q < 0; })) {
                    const std::int64_t total = basket_total_cents(basket[0], basket[1], basket[2]);
                    return OrderEnd{i + 1, static_cast<std::int32_t>(total)};
                }
                break;
            case StepKind::quit:
                return OrderEnd{i + 1, 0};
            case StepKind::unknown_command:
                break;
            case StepKind::payment:
                // A payment typed before the order ends is not something the dialogue reads.
                return std::nullopt;
        }
    }
    return std::nullopt;
}

namespace {

bool payments_are_fixed(const std::vector<Step>& steps, std::size_t first, std::int32_t total) {
    // With nothing to pay, no step may follow the order.
    if (total <= 0) {
        return first == steps.size();
    }
    if (first == steps.size()) {
        return false;
    }
    const std::int32_t minimum = minimum_payment(total);
    for (std::size_t i = first; i < steps.size(); ++i) {
        if (steps[i].kind != StepKind::payment) {
            return false;
        }
        // Dereferenced without a check because output_is_fixed has already run every step through
        // is_well_formed, which requires payment_cents to succeed.
        const std::int32_t cents = *payment_cents(steps[i].amount);
        const bool last = i + 1 == steps.size();
        // Each payment must be below the minimum except the last, which must reach it. With
        // minimum m, the sequence m-1, m passes, while m, m-1 fails on its first payment.
        if ((cents >= minimum) != last) {
            return false;
        }
        if (last) {
            // The schedule of the accepted payment must keep the total owed within the signed
            // 32-bit range.
            return total_owed(total, cents) <= std::numeric_limits<std::int32_t>::max();
        }
    }
    return false;
}

}  // namespace

std::optional<std::int32_t> amount_value(std::string_view text) {
    const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Texts such as "", "+", " 5" and "5x" are refused before the reader runs. The reader then
    // enforces the 32-bit range and the stored status.
    if (text.size() == sign || !std::all_of(text.begin() + sign, text.end(), is_digit)) {
        return std::nullopt;
    }
    MemoryConsole console(text);
    std::int32_t value = 0;
    if (read_integer(console.in, value) != ReadStatus::stored || !all_taken(console)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> payment_cents(std::string_view text) {
    if (!is_exact_decimal(text)) {
        return std::nullopt;
    }
    MemoryConsole console(text);
    DecimalNumber number;
    if (read_decimal(console.in, number) != ReadStatus::stored || !all_taken(console)) {
        return std::nullopt;
    }
    const std::int32_t cents = cents_from_dollars(number);
    // The conversion clamps at the ends of the range, so an end itself may stand for more.
    if (cents == std::numeric_limits<std::int32_t>::max() ||
        cents == std::numeric_limits<std::int32_t>::min()) {
        return std::nullopt;
    }
    return cents;
}

// The schedule that repayment_total writes goes into a memory sink and is thrown away; only its
// returned total is used.
std::int64_t total_owed(std::int32_t order_total, std::int32_t monthly_payment) {
    MemorySink discarded;
    ConsoleOutput out(discarded);
    return repayment_total(out, order_total, monthly_payment, false);
}

bool output_is_fixed(const Session& session) {
    // The closing pause must be exactly two characters, and every step's form and separation must
    // hold before the order is replayed.
    if (session.pause.size() != 2 ||
        !std::all_of(session.steps.begin(), session.steps.end(), is_well_formed) ||
        !steps_are_apart(session)) {
        return false;
    }
    const std::optional<OrderEnd> order = order_end(session.steps);
    return order && payments_are_fixed(session.steps, order->next_step, order->total);
}

}  // namespace purrvale::check
