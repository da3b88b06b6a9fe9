#include "common/decimal_reader.hpp"

#include <algorithm>

#include "common/number_scan.hpp"

namespace purrvale {
namespace {

constexpr int max_significant_digits = 19;
// Past this an exponent makes every amount zero or far out of range, however it goes on.
constexpr std::int64_t exponent_limit = 1'000'000'000;

class SignificandBuilder {
public:
    void add_integer_digit(int digit) {
        if (is_leading_zero(digit)) {
            return;
        }
        if (!keep(digit)) {
            ++exponent_;
        }
    }

    void add_fraction_digit(int digit) {
        if (is_leading_zero(digit) || keep(digit)) {
            --exponent_;
        }
    }

    DecimalNumber number(bool negative, std::int64_t typed_exponent) const {
        return {negative, significand_, exponent_ + typed_exponent};
    }

private:
    bool is_leading_zero(int digit) const { return significand_ == 0 && digit == 0; }

    bool keep(int digit) {
        if (kept_ == max_significant_digits) {
            return false;
        }
        significand_ = significand_ * 10 + static_cast<std::uint64_t>(digit);
        ++kept_;
        return true;
    }

    std::uint64_t significand_ = 0;
    std::int64_t exponent_ = 0;
    int kept_ = 0;
};

// After a digit: an 'e' or 'E', an optional sign and digits. The mark and sign are taken even
// when no digit follows, and then count as no exponent.
std::int64_t take_exponent(ConsoleInput& in) {
    const int mark = in.peek();
    if (mark != 'e' && mark != 'E') {
        return 0;
    }
    in.advance();
    const bool negative = take_sign(in);
    std::int64_t exponent = 0;
    for (int c = in.peek(); is_digit(c); c = in.peek()) {
        exponent = std::min(exponent * 10 + (c - '0'), exponent_limit);
        in.advance();
    }
    return negative ? -exponent : exponent;
}

}  // namespace

ReadStatus read_decimal(ConsoleInput& in, DecimalNumber& number) {
    const bool negative = take_blanks_and_sign(in);
    SignificandBuilder significand;
    bool has_digit = false;
    int c = in.peek();
    for (; is_digit(c); c = in.peek()) {
        significand.add_integer_digit(c - '0');
        has_digit = true;
        in.advance();
    }
    if (c == '.') {
        in.advance();
        for (c = in.peek(); is_digit(c); c = in.peek()) {
            significand.add_fraction_digit(c - '0');
            has_digit = true;
            in.advance();
        }
    }
    if (!has_digit) {
        return c == ConsoleInput::end_of_input ? ReadStatus::end_of_input : ReadStatus::no_number;
    }
    number = significand.number(negative, take_exponent(in));
    return ReadStatus::stored;
}

}  // namespace purrvale
