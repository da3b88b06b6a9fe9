#pragma once

#include "common/console_input.hpp"
#include "common/console_output.hpp"

namespace purrvale {

// One visit to the shop, from the opening notice to the closing pause. The payment details
// (the notice and the schedule lines) are the build-time switch, passed in so that either
// setting can be run on any streams.
void run_visit(ConsoleInput& in, ConsoleOutput& out, bool print_payment_details);

}  // namespace purrvale
