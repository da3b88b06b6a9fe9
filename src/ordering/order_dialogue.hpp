#pragma once

#include <cstdint>

#include "common/console_input.hpp"
#include "common/console_output.hpp"

namespace purrvale {

// Runs the order dialogue: greets the customer, then takes add, delete, checkout and quit
// commands, with the basket statement after each but quit. Returns the total of the final
// statement in cents after a checkout, or 0 when the customer quits or the input ends.
std::int32_t take_order(ConsoleInput& in, ConsoleOutput& out);

}  // namespace purrvale
