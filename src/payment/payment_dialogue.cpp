#include "payment/payment_dialogue.hpp"

namespace purrvale {

// The payment plan is not built yet.
void plan_payments(ConsoleInput& /*in*/, ConsoleOutput& /*out*/, std::int32_t /*order_total*/,
                   bool /*print_payment_details*/) {}

}  // namespace purrvale
