#pragma once

#include <cstdint>

#include "common/console_input.hpp"
#include "common/console_output.hpp"

namespace purrvale {

// Offers a monthly payment plan for an order total above zero.
void plan_payments(ConsoleInput& in, ConsoleOutput& out, std::int32_t order_total,
                   bool print_payment_details);

}  // namespace purrvale
