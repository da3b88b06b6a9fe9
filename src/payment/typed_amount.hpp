#pragma once

#include <cstdint>

#include "common/decimal_reader.hpp"

namespace purrvale {

// The whole cents of an amount typed in dollars, worked out from its digits so it is exact:
// "9.2" is 920 cents, any fraction of a cent is dropped toward zero ("-1.999" is -199), and
// amounts beyond the signed 32-bit range of cents give its nearest end.
std::int32_t cents_from_dollars(const DecimalNumber& typed);

}  // namespace purrvale
