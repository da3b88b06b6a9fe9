#pragma once

#include <cstdint>

#include "common/console_input.hpp"
#include "common/console_output.hpp"

namespace purrvale {

// Offers a monthly payment plan for an order total above zero: states the minimum payment,
// asks until a payment of at least that much is typed, writes the schedule and reports the
// total owed and the number of payments. When the input ends first, no plan is made.
void plan_payments(ConsoleInput& in, ConsoleOutput& out, std::int32_t order_total,
                   bool print_payment_details);

}  // namespace purrvale
