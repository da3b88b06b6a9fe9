/*
 * Explains a number that differs between the shop's expected output and a program's output.
 * differing_numbers splits both differing lines into numbers with their padded field widths, pairs
 * them by position and takes the first pair that differs, along with a Context giving the output
 * piece, the number's index in its line, the line's start and the order total before it. compared
 * then tries explanations in a fixed order: field width, another written form of the same value, a
 * signed zero, cut digits, and finally integer wrap, a factor of 100, another shop rule and a cent
 * of rounding. rounding_hint reuses the same pairing but reports only the rounding explanation.
 */
#include "checker/judging/hints/number_hint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "checker/judging/hints/hint_text.hpp"
#include "checker/judging/hints/output_pieces.hpp"
#include "common/number_scan.hpp"
#include "common/round_cents.hpp"
#include "payment/interest.hpp"
#include "payment/minimum_payment.hpp"

namespace purrvale::check {
namespace {

// A number as a line shows it, with the blanks that pad its field.
struct Number {
    std::string_view text;
    // Text size plus the spaces directly before it: in "owed:  12.50" the text "12.50" has a field
    // of 7.
    std::size_t field = 0;  // its width with the blanks before it
};

// A number starts at a digit, or at a '+' or '-' directly followed by a digit. It runs over digits
// and over any ',' or '.' that has a digit right after it, so "1,234.56" is one number while "12."
// stops before the point. Only spaces count towards the field, not tabs.
std::vector<Number> numbers_in(std::string_view line) {
    std::vector<Number> numbers;
    for (std::size_t at = 0; at < line.size();) {
        const bool signed_start =
            (line[at] == '-' || line[at] == '+') && at + 1 < line.size() && is_digit(line[at + 1]);
        if (!is_digit(line[at]) && !signed_start) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        while (end < line.size() &&
               (is_digit(line[end]) || ((line[end] == ',' || line[end] == '.') &&
                                        end + 1 < line.size() && is_digit(line[end + 1])))) {
            ++end;
        }
        std::size_t blanks = at;
        while (blanks > 0 && line[blanks - 1] == ' ') {
            --blanks;
        }
        numbers.push_back({line.substr(at, end - at), end - blanks});
        at = end;
    }
    return numbers;
}

// The shop's own form: an optional minus, digits, and two decimals for money. In cents for money.
std::optional<std::int64_t> shop_value(std::string_view text, bool money) {
    const bool negative = starts_with(text, "-");
    const std::string_view digits = text.substr(negative ? 1 : 0);
    const std::size_t point = digits.find('.');
    // Money must have a point and a count must not: "12" read as money, or "12.5" read as a count,
    // gives no value.
    if (money != (point != std::string_view::npos)) {
        return std::nullopt;
    }
    const auto whole = digits_value(digits.substr(0, point));
    const auto cents =
        money ? digits_value(digits.substr(point + 1)) : std::optional<std::int64_t>{0};
    // Money needs exactly two decimals: in "12.5" the point is at 2 and the size is 4, so it is
    // refused.
    if (!whole || !cents || (money && digits.size() - point != 3)) {
        return std::nullopt;
    }
    // Example: "-12.50" gives whole 12 and cents 50, so 1250, then -1250.
    const std::int64_t value = money ? *whole * 100 + *cents : *whole;
    return negative ? -value : value;
}

// A number read in any of the forms a program may have used, with the forms it used.
struct ReadNumber {
    std::optional<std::int64_t> value;
    std::vector<std::string> forms;
};

// Undoes a leading plus, grouping commas and a decimal comma, noting each form, then reads the
// rest with shop_value. value stays empty when the rest is still not in the shop's form, even if
// forms were noted.
ReadNumber read_leniently(std::string_view text, bool money) {
    ReadNumber read;
    std::string plain;
    if (starts_with(text, "+")) {
        read.forms.emplace_back("a plus sign");
        text.remove_prefix(1);
    }
    const std::size_t last_comma = text.rfind(',');
    // A comma counts as decimal only for money, only with no point anywhere, and only with exactly
    // two characters after the last comma: "12,50" becomes "12.50". In "1,234" the comma is
    // grouping, and as money it then gives no value, having no point.
    const bool decimal_comma = money && text.find('.') == std::string_view::npos &&
                               last_comma != std::string_view::npos &&
                               text.size() - last_comma == 3;
    bool grouped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ',' && decimal_comma && i == last_comma) {
            plain += '.';
        } else if (text[i] == ',') {
            grouped = true;
        } else {
            plain += text[i];
        }
    }
    if (grouped) {
        read.forms.emplace_back("a thousands separator");
    }
    if (decimal_comma) {
        read.forms.emplace_back("a decimal comma");
    }
    // The check for leading zeros looks past a minus: "-05.00" counts, but "0.50" and a lone "0"
    // do not.
    const std::size_t digits = starts_with(plain, "-") ? 1 : 0;
    if (plain.size() > digits + 1 && plain[digits] == '0' && is_digit(plain[digits + 1])) {
        read.forms.emplace_back("leading zeros");
    }
    read.value = shop_value(plain, money);
    return read;
}

// Keeps the low `bits` bits of the two's-complement value and, for a signed reading, subtracts
// 2^bits when the top kept bit is set. Example: 200 at 8 bits gives -56 signed and 200 unsigned.
std::int64_t wrapped(std::int64_t value, int bits, bool as_signed) {
    const auto modulus = static_cast<std::uint64_t>(1) << bits;
    const std::uint64_t low = static_cast<std::uint64_t>(value) & (modulus - 1);
    const bool high = as_signed && (low >> (bits - 1)) != 0;
    return high ? static_cast<std::int64_t>(low) - static_cast<std::int64_t>(modulus)
                : static_cast<std::int64_t>(low);
}

// How a value of `exact` cents comes out under each way of rounding that fits `shown`.
std::vector<std::string> roundings(double exact, std::int64_t shown) {
    // Each candidate is cast to an integer and compared with `shown`, so more than one way may
    // fit. Example: an exact value of 1234.5 cents fits "cut" and "halves to even" for 1234, and
    // "rounded up" for 1235.
    std::vector<std::string> fits;
    const auto fits_as = [&](double value, const char* name) {
        if (static_cast<std::int64_t>(value) == shown) {
            fits.emplace_back(name);
        }
    };
    fits_as(std::trunc(exact), "cut to whole cents");
    fits_as(std::ceil(exact), "rounded up");
    // std::nearbyint follows the current floating-point rounding mode; this label holds for the
    // default mode, round to nearest with ties to even.
    fits_as(std::nearbyint(exact), "rounded to the nearest cent with halves to even");
    return fits;
}

std::string cents_text(double cents) {
    std::string text = std::to_string(cents);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// The balance of the schedule line before the one at `line_start`, or none for the first.
std::optional<std::int64_t> balance_before(std::string_view expected, std::size_t line_start) {
    // line_start - 1 is the line end of the previous line, so the search for the line end before
    // that starts at line_start - 2. Below 2 there is no previous line with text.
    if (line_start < 2) {
        return std::nullopt;
    }
    const std::size_t previous = expected.rfind('\n', line_start - 2);
    const std::string_view line =
        expected.substr(previous == std::string_view::npos ? 0 : previous + 1,
                        line_start - (previous == std::string_view::npos ? 0 : previous + 1));
    const std::vector<std::int64_t> amounts = money_in(line);
    // The previous line counts only when it starts with "interest = " and holds exactly three
    // money amounts; the third is its balance. The first schedule line, with no such line before
    // it, gets none.
    if (!starts_with(line, "interest = ") || amounts.size() != 3) {
        return std::nullopt;
    }
    return amounts[2];
}

// Where the differing number stands, as filled in by differing_numbers; order_total is empty when
// no order total comes before the line.
struct Context {
    PieceKind kind = PieceKind::other;
    std::size_t index = 0;  // which number of the line
    std::size_t line_start = 0;
    std::optional<std::int64_t> order_total;
};

// What another rule would have given for this number, where one fits.
std::vector<std::string> other_rules(const Context& context, std::string_view expected,
                                     std::int64_t want, std::int64_t got) {
    // Applies another rule to the order total, or to the shop's count, for the piece kind at hand
    // and names each one that gives the program's number. Several may fit, and all are returned.
    std::vector<std::string> fits;
    const auto total = context.order_total;
    // Index 0 of a schedule line is its interest. The total is narrowed to 32 bits before
    // interest_due sees it.
    if (context.kind == PieceKind::schedule_line && context.index == 0 && total &&
        got == interest_due(static_cast<std::int32_t>(*total))) {
        fits.push_back("the interest on the order total ($" + dollars(*total) +
                       ") where the shop charges it on the balance still owed");
    }
    if (context.kind == PieceKind::minimum && total) {
        const std::int64_t two_percent =
            round_cents(static_cast<double>(*total) * minimum_payment_percent / 100.0);
        // The three tests for the minimum exclude each other: the floor is tested first, so a rate
        // share equal to the floor is reported as the floor.
        if (got == minimum_payment_floor_cents) {
            fits.push_back("the floor of " + minimum_floor_text() +
                           ", where the shop's minimum is another branch");
        } else if (got == two_percent) {
            fits.push_back(minimum_rate_text() +
                           " of the order total, where the shop's minimum is another branch "
                           "(never below " +
                           minimum_floor_text() + ", never above the total)");
        } else if (got == *total) {
            fits.push_back("the order total itself, which the minimum is only for a total of " +
                           minimum_floor_text() + " or less");
        }
    }
    if (context.kind == PieceKind::payments && std::llabs(got - want) == 1) {
        fits.emplace_back(got > want ? "one payment more than the shop counts"
                                     : "one payment fewer than the shop counts");
    }
    if (context.kind == PieceKind::total_owed && total && got == *total) {
        fits.emplace_back("the order total without its interest");
    }
    static_cast<void>(expected);
    return fits;
}

// The ways of rounding that give `shown` for the value at `context`, where its exact value is
// known: the interest from the balance before, the minimum from the order total.
std::vector<std::string> rounded_ways(const Context& context, std::string_view expected,
                                      std::int64_t shown) {
    // The exact value is in cents, as a double: the previous balance in cents times the monthly
    // rate over 100, or the order total times the minimum rate over 100. With no previous schedule
    // line, or no order total, there is nothing to compare and the result is empty.
    std::optional<double> exact;
    if (context.kind == PieceKind::schedule_line && context.index == 0) {
        if (const auto balance = balance_before(expected, context.line_start)) {
            exact = static_cast<double>(*balance) * monthly_interest_percent / 100.0;
        }
    } else if (context.kind == PieceKind::minimum && context.order_total) {
        exact = static_cast<double>(*context.order_total) * minimum_payment_percent / 100.0;
    }
    if (!exact) {
        return {};
    }
    std::vector<std::string> ways = roundings(*exact, shown);
    std::transform(ways.begin(), ways.end(), ways.begin(), [&exact](const std::string& way) {
        return cents_text(*exact) + " cents " + way +
               ", where the shop rounds halves up (add 0.5, then cut)";
    });
    return ways;
}

// Returns empty when the shop's own number is not in its form, since every later test needs its
// value. The checks up to cut digits return at the first that applies. After that, every
// explanation that fits is gathered into one sentence.
std::string compared(const Number& want, const Number& got, bool money, const Context& context,
                     std::string_view expected) {
    const std::string both = quoted(got.text) + " where the shop shows " + quoted(want.text);
    const std::optional<std::int64_t> value = shop_value(want.text, money);
    if (!value) {
        return {};
    }
    // Equal text here means differing_numbers matched on the field width, so only the blanks
    // differ: a field of 7 around "12.50" has 2 blanks.
    if (want.text == got.text) {
        const auto blanks = [](const Number& number) {
            const std::size_t count = number.field - number.text.size();
            return std::to_string(count) + (count == 1 ? " blank" : " blanks");
        };
        return "The number " + quoted(got.text) + " is right, but " + blanks(got) +
               " come before it where the shop writes " + blanks(want) +
               ": the shop fills a field of a fixed width with blanks on its left.";
    }
    const ReadNumber read = read_leniently(got.text, money);
    // A negative zero reads as equal but notes no form, so it falls through to the next check.
    if (read.value == value && !read.forms.empty()) {
        return "The same value in another form: " + both + ", with " + listed(read.forms) +
               ". The shop writes no sign but a minus, no grouping and a decimal point.";
    }
    if (*value == 0 && got.text == (money ? "-0.00" : "-0")) {
        return "The same value with a sign: " + both + ". Zero never has a sign.";
    }
    const std::string want_digits = std::string(want.text);
    // A shorter prefix of the shop's number, as "12.5" where the shop shows "12.50".
    if (got.text.size() < want.text.size() && starts_with(want_digits, got.text)) {
        return "Digits cut off: " + both + ".";
    }
    // From here the program's number must itself be in the shop's form, or no hint is given.
    const std::optional<std::int64_t> shown = shop_value(got.text, money);
    if (!shown) {
        return {};
    }
    std::vector<std::string> fits;
    // Money is wrapped as cents. Example: a shop count of 200 shown as -56 fits a signed 8-bit
    // wrap.
    for (const int bits : {8, 16, 32}) {
        for (const bool as_signed : {true, false}) {
            if (*shown != *value && wrapped(*value, bits, as_signed) == *shown) {
                fits.push_back("the shop's value wrapped at " + std::to_string(bits) +
                               " bits, as " + (as_signed ? "a signed " : "an unsigned ") +
                               std::to_string(bits) + "-bit integer holds it");
            }
        }
        // The reverse case: here the program's value wraps to the shop's, so the shop's number is
        // the wrapped one.
        if (*shown != *value && bits == 32 && wrapped(*shown, 32, true) == *value) {
            fits.emplace_back(
                "the value before it wraps at 32 bits: the shop holds "
                "quantities and cents in signed 32-bit integers, and they wrap");
        }
    }
    // A zero value is left out, because both products in the factor test would then be zero.
    if (money && (*shown == *value * 100 || *shown * 100 == *value) && *value != 0) {
        fits.emplace_back(*shown == *value * 100
                              ? "100 times the shop's value: cents shown as dollars"
                              : "a hundredth of the shop's value: dollars "
                                "taken for cents");
    }
    const std::vector<std::string> rules = other_rules(context, expected, *value, *shown);
    fits.insert(fits.end(), rules.begin(), rules.end());
    // Cent-off explanations are added only when no other rule fits. When the exact value is known
    // and some rounding gives the program's number, the rounding ways replace the bare "a cent
    // off".
    if (money && std::llabs(*shown - *value) == 1 && rules.empty()) {
        const std::vector<std::string> ways = rounded_ways(context, expected, *shown);
        fits.insert(fits.end(), ways.begin(), ways.end());
        if (ways.empty()) {
            fits.emplace_back("a cent off");
        }
    }
    // Even with no explanation, the hint still names both numbers.
    if (fits.empty()) {
        return "A different number: " + both + ".";
    }
    std::string text = "A different number: " + both + ". It is ";
    for (std::size_t i = 0; i < fits.size(); ++i) {
        text += (i == 0 ? "" : ", or ") + fits[i];
    }
    return text + ".";
}

// The first pair of numbers that differ on the differing line, and where they stand.
struct DifferingNumbers {
    Number want;
    Number got;
    bool money = false;
    Context context;
};

// Expects failure.difference to hold a value; it is dereferenced without a check. column is
// 1-based, so offset 120 at column 5 puts the line start at 116. Numbers pair by position only as
// far as the shorter list goes, so an extra or missing number at the end gives no pair.
std::optional<DifferingNumbers> differing_numbers(const Failure& failure) {
    const Difference& difference = *failure.difference;
    const std::vector<Number> wanted = numbers_in(difference.expected_line);
    const std::vector<Number> got = numbers_in(difference.actual_line);
    const std::size_t line_start = difference.offset - (difference.column - 1);
    Context context;
    context.line_start = line_start;
    context.order_total = order_total_before(failure.expected, line_start);
    if (const std::optional<Piece> piece = piece_at(failure.expected, difference.offset)) {
        context.kind = piece->kind;
    }
    for (std::size_t i = 0; i < wanted.size() && i < got.size(); ++i) {
        if (wanted[i].text != got[i].text || wanted[i].field != got[i].field) {
            context.index = i;
            // Whether the pair is money is decided by the shop's number alone: a point in it means
            // cents.
            return DifferingNumbers{wanted[i], got[i], contains(wanted[i].text, "."), context};
        }
    }
    return std::nullopt;
}

}  // namespace

// Empty when the lines hold no differing pair, when the shop's number is not in its form, or when
// the program's number cannot be read after the checks that need no value.
std::string number_difference_hint(const Failure& failure) {
    const auto numbers = differing_numbers(failure);
    return numbers ? compared(numbers->want, numbers->got, numbers->money, numbers->context,
                              failure.expected)
                   : std::string();
}

// Narrower than number_difference_hint: it covers only money numbers exactly one cent apart, and
// only when the exact value behind them is known.
std::string rounding_hint(const Failure& failure) {
    const auto numbers = differing_numbers(failure);
    if (!numbers || !numbers->money) {
        return {};
    }
    const auto want = shop_value(numbers->want.text, true);
    const auto got = shop_value(numbers->got.text, true);
    if (!want || !got || std::llabs(*want - *got) != 1) {
        return {};
    }
    const std::vector<std::string> ways = rounded_ways(numbers->context, failure.expected, *got);
    if (ways.empty()) {
        return {};
    }
    std::string text = "The program's " + quoted(numbers->got.text) + " is ";
    for (std::size_t i = 0; i < ways.size(); ++i) {
        text += (i == 0 ? "" : ", or ") + ways[i];
    }
    return text + ".";
}

}  // namespace purrvale::check
