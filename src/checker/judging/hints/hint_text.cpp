/*
 * Text helpers for the hints. They read money amounts out of output lines as cents, check
 * printf-style width fields, take the text between a fixed start and end, and find the order total
 * before a place in the shop's output. They also write cents, rates, quotations and lists the way
 * the hints word them. The rate and floor texts are built from the payment constants, so the hints
 * change when those constants do.
 */
#include "checker/judging/hints/hint_text.hpp"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "checker/judging/text_difference.hpp"
#include "common/number_scan.hpp"
#include "payment/interest.hpp"
#include "payment/minimum_payment.hpp"

namespace purrvale::check {

// Removes one trailing '\n' only: "ab\r\n" gives "ab\r", and empty gives empty.
std::string without_line_end(std::string_view line) {
    return std::string(line.substr(0, line.size() - (line.empty() || line.back() != '\n' ? 0 : 1)));
}

// Capped at 15 digits so that `value * 10` stays far inside `int64_t`. A longer run, an empty run
// or any non-digit gives `nullopt`.
std::optional<std::int64_t> digits_value(std::string_view digits) {
    constexpr std::size_t most_digits = 15;
    if (digits.empty() || digits.size() > most_digits ||
        !std::all_of(digits.begin(), digits.end(), is_digit)) {
        return std::nullopt;
    }
    return std::accumulate(digits.begin(), digits.end(), std::int64_t{0},
                           [](std::int64_t value, char c) { return value * 10 + (c - '0'); });
}

// Each run of digits counts only when a '.' and exactly two digits follow it with no third digit
// after them. "  7.00" gives 700, "-4.40" gives -440, and "1.234" gives nothing, because the scan
// resumes at '.' and "234" has no decimals.
std::vector<std::int64_t> money_in(std::string_view line) {
    std::vector<std::int64_t> amounts;
    for (std::size_t at = 0; at < line.size();) {
        if (!is_digit(line[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && is_digit(line[end])) {
            ++end;
        }
        const std::optional<std::int64_t> whole = digits_value(line.substr(at, end - at));
        // `end + 2 < line.size()` makes sure both cents characters exist before `substr` reads
        // them.
        const std::optional<std::int64_t> cents = end + 2 < line.size() && line[end] == '.'
                                                      ? digits_value(line.substr(end + 1, 2))
                                                      : std::nullopt;
        if (whole && cents && (end + 3 == line.size() || !is_digit(line[end + 3]))) {
            const std::int64_t amount = *whole * 100 + *cents;
            // The minus sign counts only directly before the digits, so "- 4.40" gives 440.
            amounts.push_back(at > 0 && line[at - 1] == '-' ? -amount : amount);
            // Steps past the '.' and the cents, so that the cents are not scanned again as a run
            // of their own.
            end += 3;
        }
        at = end;
    }
    return amounts;
}

// Takes leading blanks, an optional '-', at least one digit and, for money, '.' and two digits
// that end the text. "  7.00" and "  3" pass, while " 3 ", "7.0" and "-" fail.
bool is_field(std::string_view text, bool money) {
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos) {
        return false;
    }
    if (text[at] == '-') {
        ++at;
    }
    const std::size_t digits = at;
    while (at < text.size() && is_digit(text[at])) {
        ++at;
    }
    if (at == digits) {
        return false;
    }
    if (money) {
        // The size test comes first in the `||` chain, so the index reads after it never go past
        // the end.
        if (text.size() != at + 3 || text[at] != '.' || !is_digit(text[at + 1]) ||
            !is_digit(text[at + 2])) {
            return false;
        }
        at += 3;
    }
    return at == text.size();
}

// The length test keeps `start` and `end` from overlapping. `between("Order total is $ 11.00.",
// "Order total is $", ".")` gives " 11.00".
std::optional<std::string_view> between(std::string_view line, std::string_view start,
                                        std::string_view end) {
    if (line.size() < start.size() + end.size() || !starts_with(line, start) ||
        line.substr(line.size() - end.size()) != end) {
        return std::nullopt;
    }
    return line.substr(start.size(), line.size() - start.size() - end.size());
}

// Only text before `offset` is searched, and the last total line there is taken. Its first amount
// in cents is returned. A line with no amount gives `nullopt`.
std::optional<std::int64_t> order_total_before(std::string_view expected, std::size_t offset) {
    constexpr std::string_view total_line = "Order total is $";
    const std::size_t at = expected.substr(0, offset).rfind(total_line);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::vector<std::int64_t> amounts =
        money_in(expected.substr(at, expected.find('\n', at) - at));
    if (amounts.empty()) {
        return std::nullopt;
    }
    return amounts.front();
}

// Adding 100 gives three digits, so `substr(1)` pads the cents: 5 becomes "105", then "05", so the
// result is "0.05". A value of -5 gives "-0.05".
std::string dollars(std::int64_t cents) {
    const std::int64_t whole = std::llabs(cents);
    std::string text =
        std::to_string(whole / 100) + "." + std::to_string(100 + whole % 100).substr(1);
    return cents < 0 ? "-" + text : text;
}

// Shows at most 72 bytes and passes `visible` the count of bytes cut off.
std::string quoted(std::string_view text) {
    constexpr std::size_t most = 72;
    return visible(text.substr(0, most), text.size() > most ? text.size() - most : 0);
}

std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

// `std::to_string` writes six decimals. 1.5 becomes "1.500000", then "1.5%". 2.0 becomes
// "2.000000", then "2.", then "2%".
std::string percent_text(double percent) {
    std::string text = std::to_string(percent);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text + "%";
}

// These three read the payment constants, so their texts stay in step with the shop's rules.
std::string interest_rate_text() {
    return percent_text(monthly_interest_percent);
}

std::string minimum_rate_text() {
    return percent_text(minimum_payment_percent);
}

std::string minimum_floor_text() {
    return "$" + dollars(minimum_payment_floor_cents);
}

}  // namespace purrvale::check
