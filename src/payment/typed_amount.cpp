#include "payment/typed_amount.hpp"

#include <algorithm>

namespace purrvale {

std::int32_t cents_from_dollars(const DecimalNumber& typed) {
    const std::uint64_t largest = typed.negative ? 2147483648U : 2147483647U;
    const std::int64_t cent_shift = typed.exponent + 2;
    std::uint64_t cents = typed.significand;
    // Each loop stops after a few rounds: once past the range, or once nothing is left.
    for (std::int64_t shift = cent_shift; shift > 0 && cents != 0 && cents <= largest; --shift) {
        cents *= 10;
    }
    for (std::int64_t shift = cent_shift; shift < 0 && cents != 0; ++shift) {
        cents /= 10;
    }
    cents = std::min(cents, largest);
    return static_cast<std::int32_t>(typed.negative ? -static_cast<std::int64_t>(cents)
                                                    : static_cast<std::int64_t>(cents));
}

}  // namespace purrvale
