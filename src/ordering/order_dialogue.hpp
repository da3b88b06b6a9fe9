#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/console_input.hpp"
#include "common/console_output.hpp"

namespace purrvale {

// The basket position of a product code: 0 for cat food ('F' or 'f'), 1 for cat litter, 2 for
// cat toys; nothing for any other character.
std::optional<std::size_t> product_index(char code);

// Runs the order dialogue: greets the customer, then takes add, delete, checkout and quit
// commands, with the basket statement after each but quit. Returns the total of the final
// statement in cents after a checkout, or 0 when the customer quits or the input ends.
std::int32_t take_order(ConsoleInput& in, ConsoleOutput& out);

}  // namespace purrvale
