// Reads random text with the "%d", "%lf" and "%c" readers in an order the text chooses, and
// checks every result against a plain model of the reading rules that works on the whole text
// as a string. The "%lf" result is compared through its conversion to cents, which the model
// works out by moving the decimal point in the digit string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/char_reader.hpp"
#include "common/decimal_reader.hpp"
#include "common/integer_reader.hpp"
#include "common/memory_streams.hpp"
#include "payment/typed_amount.hpp"

namespace {

using purrvale::ReadStatus;

// A mismatch aborts, which the fuzzing engine reports as a crash and keeps the input that caused
// it.
void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool is_space(char c) {
    return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
}
bool is_digit_char(char c) {
    return c >= '0' && c <= '9';
}

// The reads share one position in the text, so the model consumes the text exactly as far as the
// real readers must, whatever order they come in.
class Model {
public:
    explicit Model(std::string_view text) : text_(text) {}

    // Takes any character, space included, and returns nothing only at the very end.
    std::optional<char> read_char() {
        if (pos_ == text_.size()) {
            return std::nullopt;
        }
        return text_[pos_++];
    }

    // A sign is consumed even when no digit follows: "-x" gives no_number with the '-' gone. On
    // failure `value` is left untouched.
    ReadStatus read_integer(std::int32_t& value) {
        skip_space();
        const bool negative = take_sign();
        const std::string digits = take_digits();
        if (digits.empty()) {
            return no_number_or_end();
        }
        const std::string significant = strip_zeros(digits);
        // Leading zeros are stripped first, so "00000000000042" still fits; more than ten
        // significant digits cannot be an int32_t and are refused before stoll could overflow.
        if (significant.size() > 10) {
            return ReadStatus::out_of_range;
        }
        const long long magnitude = significant.empty() ? 0 : std::stoll(significant);
        const long long signed_value = negative ? -magnitude : magnitude;
        // "-2147483648" is stored as INT32_MIN, while "2147483648" is out_of_range.
        if (signed_value < INT32_MIN || signed_value > INT32_MAX) {
            return ReadStatus::out_of_range;
        }
        value = static_cast<std::int32_t>(signed_value);
        return ReadStatus::stored;
    }

    // Unlike read_integer, this never reports out_of_range: once any digit is found it stores,
    // clamping to the int32_t range. A lone "." counts as no number.
    ReadStatus read_cents(std::int32_t& cents) {
        skip_space();
        const bool negative = take_sign();
        const std::string whole = take_digits();
        std::string fraction;
        if (peek() == '.') {
            ++pos_;
            fraction = take_digits();
        }
        if (whole.empty() && fraction.empty()) {
            return no_number_or_end();
        }
        long long exponent = 0;
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            const bool negative_exponent = take_sign();
            const std::string digits = strip_zeros(take_digits());
            // An exponent of more than twelve digits is treated as 10^12, which is already far
            // past the cap below, so stoll never overflows.
            exponent = digits.size() > 12 ? 1'000'000'000'000LL
                                          : (digits.empty() ? 0 : std::stoll(digits));
            exponent = negative_exponent ? -exponent : exponent;
        }
        // The cents are the digits before the point once it has moved exponent + 2 places right.
        const std::string digits = whole + fraction;
        // "12.345" gives digits "12345" and point 2 + 0 + 2 = 4, so "1234" cents: the rest is cut
        // off, not rounded. "1e3" gives point 6, so "1" padded to "100000".
        const long long point = static_cast<long long>(whole.size()) + exponent + 2;
        std::string before_point;
        // All-zero digits give 0 whatever the exponent, so no huge padding is built.
        if (strip_zeros(digits).empty()) {
            before_point = "0";
        } else if (point > static_cast<long long>(digits.size()) + 40) {
            before_point = "99999999999";
        } else if (point > 0) {
            before_point = digits.substr(0, static_cast<std::size_t>(std::min<long long>(
                                                point, static_cast<long long>(digits.size()))));
            before_point.append(static_cast<std::size_t>(point) - before_point.size(), '0');
        }
        const std::string significant = strip_zeros(before_point);
        // The negative bound is one larger because -2147483648 fits in int32_t.
        const long long largest = negative ? 2147483648LL : 2147483647LL;
        long long magnitude = significant.size() > 10 ? largest
                              : significant.empty()   ? 0
                                                      : std::stoll(significant);
        magnitude = std::min(magnitude, largest);
        cents = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
        return ReadStatus::stored;
    }

private:
    // Gives -1 at the end, which no character converted through unsigned char can equal.
    int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

    void skip_space() {
        while (pos_ < text_.size() && is_space(text_[pos_])) {
            ++pos_;
        }
    }

    bool take_sign() {
        if (peek() == '+' || peek() == '-') {
            return text_[pos_++] == '-';
        }
        return false;
    }

    std::string take_digits() {
        const std::size_t first = pos_;
        while (pos_ < text_.size() && is_digit_char(text_[pos_])) {
            ++pos_;
        }
        return std::string(text_.substr(first, pos_ - first));
    }

    // end_of_input only when everything, spaces and sign included, has been consumed: "  -" ends
    // as end_of_input, "- " as no_number.
    ReadStatus no_number_or_end() const {
        return pos_ == text_.size() ? ReadStatus::end_of_input : ReadStatus::no_number;
    }

    // All zeros, or no digits, give an empty string, which callers read as 0.
    static std::string strip_zeros(const std::string& digits) {
        const std::size_t first = digits.find_first_not_of('0');
        return first == std::string::npos ? std::string() : digits.substr(first);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte chooses how much each read hands over, the second the order of the reads.
    const std::size_t chunk = 1 + data[0] % 16;
    const unsigned order = data[1];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    purrvale::MemorySource source(text, chunk);
    purrvale::MemorySink sink;
    purrvale::ConsoleOutput out(sink);
    purrvale::ConsoleInput in(source, out);
    Model model(text);

    // Two bits of `order` choose each step, repeating every four steps: 0 and 1 read an integer, 2
    // and 3 a decimal. The loop ends only when read_char finds the end.
    for (unsigned step = 0;; ++step) {
        switch ((order >> (2 * (step % 4))) & 3U) {
            case 0:
            case 1: {
                // Both targets start at 7, so a failed read must leave the real reader's target as
                // unchanged as the model's.
                std::int32_t value = 7;
                std::int32_t expected = 7;
                require(purrvale::read_integer(in, value) == model.read_integer(expected));
                require(value == expected);
                break;
            }
            default: {
                purrvale::DecimalNumber number;
                std::int32_t expected = 7;
                const ReadStatus status = purrvale::read_decimal(in, number);
                require(status == model.read_cents(expected));
                if (status == ReadStatus::stored) {
                    require(purrvale::cents_from_dollars(number) == expected);
                }
                break;
            }
        }
        // Taking a character after each number read passes over whatever stopped the number, so
        // every step moves forward.
        const std::optional<char> next = purrvale::read_char(in);
        require(next == model.read_char());
        if (!next) {
            return 0;
        }
    }
}
