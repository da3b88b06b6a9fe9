/*
 * Checks the two number readers on a MemoryConsole. read_integer skips console white space, takes
 * an optional sign and digits, and writes its 32-bit target only when it reports stored.
 * read_decimal takes a sign, digits, an optional point and an optional exponent into a
 * DecimalNumber. Each case also pins what is left unread, which shows where each reader stops.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/decimal_reader.hpp"
#include "common/integer_reader.hpp"
#include "common/memory_console.hpp"

namespace purrvale {
namespace {

struct IntegerReadCase {
    const char* typed;
    ReadStatus status;
    std::int32_t value;  // what the target holds afterwards; it starts at 77
    const char* unread;
};

class IntegerReader : public ::testing::TestWithParam<IntegerReadCase> {};

TEST_P(IntegerReader, TakesBlanksSignAndDigitsOnly) {
    const IntegerReadCase& c = GetParam();
    MemoryConsole console(c.typed);
    std::int32_t value = 77;
    EXPECT_EQ(read_integer(console.in, value), c.status);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(console.unread(), c.unread);
}

// Out-of-range digits are all consumed, so '2147483648z' leaves 'z'. A sign with no digit after it
// is consumed too: '+-5' leaves '-5', and a lone '-' before the end is end_of_input. The byte 0xA0
// is not white space here and stops the reader.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerReader,
    ::testing::Values(IntegerReadCase{"42", ReadStatus::stored, 42, ""},
                      IntegerReadCase{" \t\n\v\f\r-17x", ReadStatus::stored, -17, "x"},
                      IntegerReadCase{"+5\n", ReadStatus::stored, 5, "\n"},
                      IntegerReadCase{"0012 3", ReadStatus::stored, 12, " 3"},
                      IntegerReadCase{"2147483647", ReadStatus::stored, 2147483647, ""},
                      IntegerReadCase{"-2147483648.", ReadStatus::stored, -2147483647 - 1, "."},
                      IntegerReadCase{"2147483648z", ReadStatus::out_of_range, 77, "z"},
                      IntegerReadCase{"-2147483649", ReadStatus::out_of_range, 77, ""},
                      IntegerReadCase{"99999999999999999999999999 1", ReadStatus::out_of_range, 77,
                                      " 1"},
                      IntegerReadCase{"abc", ReadStatus::no_number, 77, "abc"},
                      IntegerReadCase{"  -x", ReadStatus::no_number, 77, "x"},
                      IntegerReadCase{"+-5", ReadStatus::no_number, 77, "-5"},
                      IntegerReadCase{"\xa0"
                                      "5",
                                      ReadStatus::no_number, 77,
                                      "\xa0"
                                      "5"},
                      IntegerReadCase{"", ReadStatus::end_of_input, 77, ""},
                      IntegerReadCase{" \n ", ReadStatus::end_of_input, 77, ""},
                      IntegerReadCase{"-", ReadStatus::end_of_input, 77, ""}));

// no_number consumes nothing past blanks and a sign, so a caller that retries without skipping
// input gets the same answer again.
TEST(IntegerReader, StopsAgainAtTheSameCharacter) {
    MemoryConsole console("x7");
    std::int32_t value = 0;
    EXPECT_EQ(read_integer(console.in, value), ReadStatus::no_number);
    EXPECT_EQ(read_integer(console.in, value), ReadStatus::no_number);
    EXPECT_EQ(console.unread(), "x7");
}

struct DecimalReadCase {
    const char* typed;
    ReadStatus status;
    bool negative;
    std::uint64_t significand;  // with trailing zeros moved into the exponent
    std::int64_t exponent;
    const char* unread;
};

class DecimalReader : public ::testing::TestWithParam<DecimalReadCase> {};

TEST_P(DecimalReader, TakesTheDecimalFormsOnly) {
    const DecimalReadCase& c = GetParam();
    MemoryConsole console(c.typed);
    // The failing rows expect these starting values back, which shows the reader wrote nothing on
    // failure.
    DecimalNumber number{true, 77, 7};
    EXPECT_EQ(read_decimal(console.in, number), c.status);
    // Moves trailing zeros into the exponent so the table does not depend on how the reader splits
    // a value. For example, 920 with exponent -2 and 92 with exponent -1 both become 92, -1.
    while (number.significand != 0 && number.significand % 10 == 0) {
        number.significand /= 10;
        ++number.exponent;
    }
    EXPECT_EQ(number.negative, c.negative);
    EXPECT_EQ(number.significand, c.significand);
    EXPECT_EQ(number.exponent, c.exponent);
    EXPECT_EQ(console.unread(), c.unread);
}

constexpr auto stored = ReadStatus::stored;
constexpr auto no_number = ReadStatus::no_number;

// An 'e' and a following sign are consumed even with no exponent digits, so '5e-x' leaves 'x'.
// Blanks are not skipped inside a number. Digits past the nineteenth are dropped, counting toward
// the exponent only before the point, and a huge exponent is held at one billion.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalReader,
    ::testing::Values(
        DecimalReadCase{"9.20", stored, false, 92, -1, ""},
        DecimalReadCase{" \n\t-1.999x", stored, true, 1999, -3, "x"},
        DecimalReadCase{"+5 1", stored, false, 5, 0, " 1"},
        DecimalReadCase{"5.", stored, false, 5, 0, ""},
        DecimalReadCase{".5", stored, false, 5, -1, ""},
        DecimalReadCase{"00000.000120", stored, false, 12, -5, ""},
        DecimalReadCase{"0", stored, false, 0, 0, ""},
        DecimalReadCase{"5E2", stored, false, 5, 2, ""},
        DecimalReadCase{"9.2e0", stored, false, 92, -1, ""},
        DecimalReadCase{"1.5e-3", stored, false, 15, -4, ""},
        DecimalReadCase{"5e", stored, false, 5, 0, ""},
        DecimalReadCase{"5e+", stored, false, 5, 0, ""},
        DecimalReadCase{"5e-x", stored, false, 5, 0, "x"},
        DecimalReadCase{"5e 1", stored, false, 5, 0, " 1"},
        DecimalReadCase{"1,000", stored, false, 1, 0, ",000"},
        DecimalReadCase{"0x10", stored, false, 0, 0, "x10"},
        DecimalReadCase{"12345678901234567890123", stored, false, 1234567890123456789, 4, ""},
        DecimalReadCase{"0.12345678901234567890123", stored, false, 1234567890123456789, -19, ""},
        DecimalReadCase{"1e99999999999999999999", stored, false, 1, 1'000'000'000, ""},
        DecimalReadCase{"inf", no_number, true, 77, 7, "inf"},
        DecimalReadCase{"nan", no_number, true, 77, 7, "nan"},
        DecimalReadCase{"$5", no_number, true, 77, 7, "$5"},
        DecimalReadCase{"+-5", no_number, true, 77, 7, "-5"},
        DecimalReadCase{".x", no_number, true, 77, 7, "x"},
        DecimalReadCase{"-.e5", no_number, true, 77, 7, "e5"},
        DecimalReadCase{"", ReadStatus::end_of_input, true, 77, 7, ""},
        DecimalReadCase{"\n\n", ReadStatus::end_of_input, true, 77, 7, ""},
        DecimalReadCase{"-.", ReadStatus::end_of_input, true, 77, 7, ""}));

}  // namespace
}  // namespace purrvale
