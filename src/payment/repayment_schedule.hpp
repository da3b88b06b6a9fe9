#pragma once

#include <cstdint>

#include "common/console_output.hpp"

namespace purrvale {

// Repays `balance` cents by a fixed monthly payment with interest on what is still owed, one
// schedule line per payment while `print_payment_details` is set, and returns the total owed:
// every payment, principal and interest, summed in 64 bits so no order total can overflow it.
// A payment that does not exceed the interest due would never repay the balance, so the
// schedule stops there.
std::int64_t repayment_total(ConsoleOutput& out, std::int32_t balance, std::int32_t monthly_payment,
                             bool print_payment_details);

}  // namespace purrvale
