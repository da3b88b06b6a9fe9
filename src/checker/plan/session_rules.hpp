#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "checker/plan/session.hpp"

namespace purrvale::check {

// Whether the shop's rules fix the session's whole output, so that every program that follows
// them writes the same bytes. That holds when every answer is one the rules read exactly: the
// order ends with quit or a checkout, a checkout with a total above zero is followed by payments
// of which only the last reaches the minimum, then the two characters of the closing pause. Every
// amount is a decimal integer, every payment a decimal (with or without an exponent) whose value
// has at most 10 significant digits and 4 decimal places, and neither the basket nor the total
// owed leaves the signed 32-bit range.
bool output_is_fixed(const Session& session);

// Where a session's order dialogue ends: the index of the step after its quit or accepted
// checkout, and the order total (0 after quit). Nothing when the order never ends, a step is
// not one the dialogue reads, or the basket leaves the range.
struct OrderEnd {
    std::size_t next_step = 0;
    std::int32_t total = 0;
};
std::optional<OrderEnd> order_end(const std::vector<Step>& steps);

// The value of an amount's text ("-007"), when it is a decimal integer in the 32-bit range.
std::optional<std::int32_t> amount_value(std::string_view text);

// The cents of a payment's text ("9.205" and "920e-2" are 920), when it is a decimal that the
// rules convert exactly, in the 32-bit range.
std::optional<std::int32_t> payment_cents(std::string_view text);

// The total owed when `order_total` cents are repaid by `monthly_payment` cents a month.
std::int64_t total_owed(std::int32_t order_total, std::int32_t monthly_payment);

}  // namespace purrvale::check
