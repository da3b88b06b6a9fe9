#pragma once

#include <cstdint>

#include "common/console_input.hpp"
#include "common/read_status.hpp"

namespace purrvale {

// "%d": white space, then an optional sign and every decimal digit that follows. The first
// character that is not a digit stays unread. A value outside the signed 32-bit range has all
// its digits taken and is reported, not stored.
ReadStatus read_integer(ConsoleInput& in, std::int32_t& value);

}  // namespace purrvale
