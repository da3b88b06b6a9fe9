/*
 * Checks the basket statement by example. For each count triple, show_basket must write the
 * heading and four exact lines and return the total in cents, and basket_fits_in_cents must accept
 * just the counts whose line prices and sums fit a signed 32-bit cent value. The cases fix the
 * unit prices (food 350, litter 220 and toys 400 cents), the column widths, the handling of
 * negative counts and totals at the edges of that range.
 */
#include "ordering/basket_statement.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/memory_console.hpp"

namespace purrvale {
namespace {

struct StatementCase {
    std::int32_t food;
    std::int32_t litter;
    std::int32_t toys;
    const char* lines;  // the four lines after the heading
    // Expected return in cents, for example 2*350 + 3*220 + 1*400 = 1760 in the second case.
    std::int32_t total;
};

class BasketStatement : public ::testing::TestWithParam<StatementCase> {};

TEST_P(BasketStatement, PricesTheBasketAndReturnsItsTotal) {
    const StatementCase& c = GetParam();
    // Given no input, since show_basket only writes.
    MemoryConsole console("");
    EXPECT_EQ(show_basket(console.out, c.food, c.litter, c.toys), c.total);
    // The heading is the same in every case, so each case lists only what follows it.
    EXPECT_EQ(console.written(), std::string("Your shopping basket contains:\n") + c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BasketStatement,
    ::testing::Values(
        StatementCase{0, 0, 0,
                      "  0 cat food   $  0.00\n  0 cat litter    0.00\n  0 cat toys      0.00\n"
                      "Order total is $  0.00.\n",
                      0},
        StatementCase{2, 3, 1,
                      "  2 cat food   $  7.00\n  3 cat litter    6.60\n  1 cat toys      4.00\n"
                      "Order total is $ 17.60.\n",
                      1760},
        StatementCase{1, 0, -1,
                      "  1 cat food   $  3.50\n  0 cat litter    0.00\n -1 cat toys     -4.00\n"
                      "Order total is $ -0.50.\n",
                      -50},
        StatementCase{8, 0, -7,
                      "  8 cat food   $ 28.00\n  0 cat litter    0.00\n -7 cat toys    -28.00\n"
                      "Order total is $  0.00.\n",
                      0},
        StatementCase{-5, -5, -5,
                      " -5 cat food   $-17.50\n -5 cat litter  -11.00\n -5 cat toys    -20.00\n"
                      "Order total is $-48.50.\n",
                      -4850},
        StatementCase{100, 100, 100,
                      "100 cat food   $350.00\n100 cat litter  220.00\n100 cat toys    400.00\n"
                      "Order total is $970.00.\n",
                      97000},
        StatementCase{1000, 0, -100,
                      "1000 cat food   $3500.00\n  0 cat litter    0.00\n-100 cat toys    -400.00\n"
                      "Order total is $3100.00.\n",
                      310000},
        StatementCase{6135667, 0, 0,
                      "6135667 cat food   $21474834.50\n  0 cat litter    0.00\n"
                      "  0 cat toys      0.00\nOrder total is $21474834.50.\n",
                      2147483450},
        StatementCase{0, 9761289, 0,
                      "  0 cat food   $  0.00\n9761289 cat litter  21474835.80\n"
                      "  0 cat toys      0.00\nOrder total is $21474835.80.\n",
                      2147483580},
        StatementCase{0, 0, 5368709,
                      "  0 cat food   $  0.00\n  0 cat litter    0.00\n"
                      "5368709 cat toys    21474836.00\nOrder total is $21474836.00.\n",
                      2147483600},
        StatementCase{-2213900, -2213900, -2213900,
                      "-2213900 cat food   $-7748650.00\n-2213900 cat litter  -4870580.00\n"
                      "-2213900 cat toys    -8855600.00\nOrder total is $-21474830.00.\n",
                      -2147483000}));

struct LimitCase {
    std::int64_t food;
    std::int64_t litter;
    std::int64_t toys;
    // Counts are 64-bit so that values beyond the 32-bit range can be passed.
    bool fits;
};

class BasketLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(BasketLimits, EveryPartOfTheSumMustFitInCents) {
    const LimitCase& c = GetParam();
    // For example, 6135667*350 = 2147483450 fits while 6135668*350 = 2147483800 does not, and
    // -5368710*400 = -2147484000 falls below the minimum.
    EXPECT_EQ(basket_fits_in_cents(c.food, c.litter, c.toys), c.fits);
}

// The sum is checked as it builds up, not only at the end: 2147483450 + 220 already passes the
// limit before the toys' -400 would bring it back.
INSTANTIATE_TEST_SUITE_P(
    Cases, BasketLimits,
    ::testing::Values(LimitCase{6135667, 0, 0, true}, LimitCase{6135668, 0, 0, false},
                      LimitCase{-6135667, 0, 0, true}, LimitCase{-6135668, 0, 0, false},
                      LimitCase{0, 9761289, 0, true}, LimitCase{0, 9761290, 0, false},
                      LimitCase{0, 0, 5368709, true}, LimitCase{0, 0, -5368710, false},
                      LimitCase{2213900, 2213900, 2213900, true},
                      LimitCase{-2213900, -2213900, -2213900, true},
                      // The first two lines overflow although the whole total would not.
                      LimitCase{6135667, 1, -1, false},
                      // Each line fits, the total does not.
                      LimitCase{0, 9761289, 1, false},
                      LimitCase{2147483648, -2147483648, 0, false}));

}  // namespace
}  // namespace purrvale
