/*
 * Checks cents_from_dollars, which turns a read DecimalNumber into 32-bit cents by exact decimal
 * arithmetic. Digits past the cent are cut toward zero, and values beyond the 32-bit range are
 * held at its limits.
 */
#include "payment/typed_amount.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/decimal_reader.hpp"
#include "common/memory_console.hpp"

namespace purrvale {
namespace {

struct CentsCase {
    const char* typed;
    std::int32_t cents;
};

class CentsFromDollars : public ::testing::TestWithParam<CentsCase> {};

TEST_P(CentsFromDollars, IsExactInDecimalTerms) {
    MemoryConsole console(GetParam().typed);
    DecimalNumber typed;
    ASSERT_EQ(read_decimal(console.in, typed), ReadStatus::stored);
    EXPECT_EQ(cents_from_dollars(typed), GetParam().cents);
}

// 9.199 gives 919 and -1.999 gives -199, both cut toward zero. '0.0092e3' is 92 with exponent -1,
// which is 9.2 dollars or 920 cents. '123456789012.345e-4' is 12345678.9012345 dollars, cut to
// 1234567890 cents.
INSTANTIATE_TEST_SUITE_P(
    Cases, CentsFromDollars,
    ::testing::Values(CentsCase{"9.20", 920}, CentsCase{"9.2", 920}, CentsCase{"9.2e0", 920},
                      CentsCase{"4.10", 410}, CentsCase{"4.02", 402}, CentsCase{"0.29", 29},
                      CentsCase{"9.199", 919}, CentsCase{"9.205", 920}, CentsCase{"-1.999", -199},
                      CentsCase{"-0", 0}, CentsCase{"0.009", 0}, CentsCase{"5", 500},
                      CentsCase{"5e", 500}, CentsCase{".01", 1}, CentsCase{"1e-2", 1},
                      CentsCase{"92e-1", 920}, CentsCase{"0.0092e3", 920},
                      CentsCase{"429496.72", 42949672},
                      CentsCase{"123456789012.345e-4", 1234567890},
                      CentsCase{"21474836.47", 2147483647}, CentsCase{"21474836.48", 2147483647},
                      CentsCase{"-21474836.48", -2147483647 - 1},
                      CentsCase{"-21474836.49", -2147483647 - 1}, CentsCase{"1e999", 2147483647},
                      CentsCase{"-1e999", -2147483647 - 1}, CentsCase{"1e-999", 0},
                      CentsCase{"99999999999999999999999999", 2147483647},
                      CentsCase{"0.0000000000000000000000001", 0}));

// Every amount with at most two decimals converts to exactly its cents, however its double
// would round; sampled across the whole range of cents.
TEST(CentsFromDollars, TwoDecimalAmountsAreExactAcrossTheRange) {
    // Each sample is written as a sign, whole dollars, a point and exactly two digits, so 104729
    // cents becomes '1047.29'. The result must equal the cents it was built from.
    for (std::int64_t cents = 0; cents <= 2147483647; cents += 104'729) {
        for (const std::int64_t value : {cents, -cents}) {
            const std::int64_t magnitude = value < 0 ? -value : value;
            std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
                               std::to_string(magnitude % 100 / 10) +
                               std::to_string(magnitude % 10);
            MemoryConsole console(text);
            DecimalNumber typed;
            ASSERT_EQ(read_decimal(console.in, typed), ReadStatus::stored);
            ASSERT_EQ(cents_from_dollars(typed), value) << text;
        }
    }
}

}  // namespace
}  // namespace purrvale
