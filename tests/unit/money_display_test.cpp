/*
 * Checks that money_text writes a cent count as dollars with two decimals, right-aligned in a
 * minimum width that longer text overruns, and that integer_text does the same for whole numbers.
 * The printf comparison sweeps every cent within twelve hundred dollars of zero and within a
 * thousand cents of the 32-bit limits, at widths 6 and 0.
 */
#include "common/money_display.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "common/number_text.hpp"

namespace purrvale {
namespace {

struct MoneyCase {
    std::int64_t cents;
    std::size_t width;
    const char* text;
};

class MoneyDisplay : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyDisplay, WritesCentsAsDollars) {
    const MoneyCase& c = GetParam();
    EXPECT_EQ(money_text(c.cents, c.width).view(), c.text);
}

// Width 0 means no padding, and the sign sits right before the digits, so -50 cents is ' -0.50'.
// 100000 cents gives the seven characters '1000.00' even in width 6. The last cases reach past 32
// bits to the 64-bit minimum.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyDisplay,
    ::testing::Values(MoneyCase{0, 6, "  0.00"}, MoneyCase{0, 0, "0.00"}, MoneyCase{5, 6, "  0.05"},
                      MoneyCase{-50, 6, " -0.50"}, MoneyCase{-1, 0, "-0.01"},
                      MoneyCase{700, 6, "  7.00"}, MoneyCase{99999, 6, "999.99"},
                      MoneyCase{-9999, 6, "-99.99"}, MoneyCase{100000, 6, "1000.00"},
                      MoneyCase{-10000, 6, "-100.00"}, MoneyCase{2147483450, 6, "21474834.50"},
                      MoneyCase{std::numeric_limits<std::int32_t>::min(), 6, "-21474836.48"},
                      MoneyCase{3873999277, 0, "38739992.77"},
                      MoneyCase{std::numeric_limits<std::int64_t>::min(), 0,
                                "-92233720368547758.08"}));

// The display must be what "%6.2f" writes for cents / 100.0, across signs and widths.
TEST(MoneyDisplay, AgreesWithPrintfOnEveryCentNearTheFieldEdges) {
    const auto check = [](std::int64_t cents) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%6.2f", static_cast<double>(cents) / 100.0);
        ASSERT_EQ(money_text(cents, 6).view(), expected) << cents;
        std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(cents) / 100.0);
        ASSERT_EQ(money_text(cents, 0).view(), expected) << cents;
    };
    // Crosses the width-6 edges at 999.99 and -99.99, where the text grows from six characters to
    // seven.
    for (std::int64_t cents = -120000; cents <= 120000; ++cents) {
        check(cents);
    }
    for (std::int64_t cents = std::numeric_limits<std::int32_t>::max() - 1000;
         cents <= std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1000; ++cents) {
        check(cents);
        check(-cents);
    }
}

struct IntegerCase {
    std::int64_t value;
    std::size_t width;
    const char* text;
};

class IntegerDisplay : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerDisplay, WritesRightAlignedInTheMinimumWidth) {
    const IntegerCase& c = GetParam();
    EXPECT_EQ(integer_text(c.value, c.width).view(), c.text);
}

// A value wider than the width, such as 1000 or -100 in width 3, is written whole rather than cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerDisplay,
    ::testing::Values(IntegerCase{0, 3, "  0"}, IntegerCase{2, 3, "  2"}, IntegerCase{-2, 3, " -2"},
                      IntegerCase{999, 3, "999"}, IntegerCase{1000, 3, "1000"},
                      IntegerCase{-100, 3, "-100"}, IntegerCase{91, 0, "91"},
                      IntegerCase{std::numeric_limits<std::int32_t>::min(), 3, "-2147483648"}));

}  // namespace
}  // namespace purrvale
