/*
 * A month's interest on a balance in cents, scaled in double and rounded by round_cents.
 */
#include "payment/interest.hpp"

#include "common/round_cents.hpp"

namespace purrvale {

std::int32_t interest_due(std::int32_t balance) {
    return round_cents(static_cast<double>(balance) * monthly_interest_percent / 100.0);
}

}  // namespace purrvale
