/*
 * Writes cents as an amount: the two lowest digits first, then a point, the rest and the sign,
 * then padding.
 */
#include "common/money_display.hpp"

namespace purrvale {

NumberText money_text(std::int64_t cents, std::size_t min_width) {
    std::uint64_t magnitude = magnitude_of(cents);
    NumberText text;
    // For -1205 the digits go 5, then 0, then ".", then 12, then "-", giving "-12.05".
    for (int decimal = 0; decimal < 2; ++decimal) {
        text.push_front(static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    }
    text.push_front('.');
    text.push_front_digits(magnitude);
    if (cents < 0) {
        text.push_front('-');
    }
    text.pad_to(min_width);
    return text;
}

}  // namespace purrvale
