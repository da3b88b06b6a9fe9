#include "payment/minimum_payment.hpp"

#include <algorithm>

#include "common/round_cents.hpp"

namespace purrvale {

std::int32_t minimum_payment(std::int32_t order_total) {
    // In double precision, so no total can overflow.
    const auto total = static_cast<double>(order_total);
    const std::int32_t two_percent = round_cents(total * minimum_payment_percent / 100.0);
    return std::min(std::max(two_percent, minimum_payment_floor_cents), order_total);
}

}  // namespace purrvale
