#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace purrvale::check {

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

inline bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

std::string without_line_end(std::string_view line);

// The value of a run of digits, when it has few enough to be an amount the shop can show.
std::optional<std::int64_t> digits_value(std::string_view digits);

// The amounts of money in a line, in cents ("  7.00" and "-4.40" alike).
std::vector<std::int64_t> money_in(std::string_view line);

// A field as printf writes it with a width: blanks, an optional minus sign and digits, and two
// decimals for money.
bool is_field(std::string_view text, bool money);

// The text between a fixed start and end of a line, when the line has both.
std::optional<std::string_view> between(std::string_view line, std::string_view start,
                                        std::string_view end);

// The order total of the last statement before `offset` in the shop's output.
std::optional<std::int64_t> order_total_before(std::string_view expected, std::size_t offset);

// Cents as the shop shows them: "11.00", "-0.05".
std::string dollars(std::int64_t cents);

// A rate of the shop's as a sentence says it: "1.5%", "2%".
std::string percent_text(double percent);

// The shop's rules in a hint's words, from the shop's own constants: "1.5%", "2%", "$3.00".
std::string interest_rate_text();
std::string minimum_rate_text();
std::string minimum_floor_text();

// A short piece of output in quotes, escaped as the reports show it, cut where it is long.
std::string quoted(std::string_view text);

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items);

}  // namespace purrvale::check
