/*
 * Checks the arithmetic of the payment plan. round_cents rounds halves away from zero,
 * interest_due is 1.5% of a balance rounded to the nearest cent, and minimum_payment is 2% of the
 * total, at least 300 cents but never more than the total.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/round_cents.hpp"
#include "payment/interest.hpp"
#include "payment/minimum_payment.hpp"

namespace purrvale {
namespace {

struct RoundCase {
    double value;
    std::int32_t rounded;
};

class RoundCents : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundCents, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(round_cents(GetParam().value), GetParam().rounded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundCents,
    ::testing::Values(RoundCase{1.5, 2}, RoundCase{2.5, 3}, RoundCase{10.5, 11},
                      RoundCase{6.165, 6}, RoundCase{0.49, 0}, RoundCase{-0.4, 0},
                      RoundCase{-1.5, -2}, RoundCase{300.5, 301}, RoundCase{300.48, 300},
                      RoundCase{224.505, 225}, RoundCase{0.0, 0}, RoundCase{-0.0, 0},
                      // No caller passes these; they must still give a defined result.
                      RoundCase{1e12, std::numeric_limits<std::int32_t>::max()},
                      RoundCase{-1e12, std::numeric_limits<std::int32_t>::min()},
                      RoundCase{std::nan(""), 0}));

// The interest of the schedule is 1.5% with exact halves rounded up: (3b + 100) / 200.
TEST(Interest, IsOneAndAHalfPercentRoundedToTheNearestCent) {
    // 3b/200 is 1.5% of b, and adding 100, half of 200, rounds halves up: 700 gives 2200 / 200 =
    // 11, and 33 gives 199 / 200 = 0. The 64-bit balance keeps 3b from overflowing near the 32-bit
    // top.
    const auto expected = [](std::int64_t balance) {
        return static_cast<std::int32_t>((3 * balance + 100) / 200);
    };
    for (std::int32_t balance = 0; balance <= 2'000'000; ++balance) {
        ASSERT_EQ(interest_due(balance), expected(balance)) << balance;
    }
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t balance = top; balance > top - 100'000; --balance) {
        ASSERT_EQ(interest_due(balance), expected(balance)) << balance;
    }
    // Strides across the whole non-negative range; the 64-bit counter cannot wrap at the top.
    for (std::int64_t balance = 0; balance <= top; balance += 9'973) {
        ASSERT_EQ(interest_due(static_cast<std::int32_t>(balance)), expected(balance)) << balance;
    }
    EXPECT_EQ(interest_due(100), 2);
    EXPECT_EQ(interest_due(300), 5);
    EXPECT_EQ(interest_due(700), 11);
    EXPECT_EQ(interest_due(33), 0);
    EXPECT_EQ(interest_due(34), 1);
}

struct MinimumCase {
    std::int32_t total;
    std::int32_t minimum;
};

class MinimumPayment : public ::testing::TestWithParam<MinimumCase> {};

TEST_P(MinimumPayment, IsTwoPercentWithinTheFloorAndTheTotal) {
    EXPECT_EQ(minimum_payment(GetParam().total), GetParam().minimum);
}

// (total + 25) / 50 rounds 2% half up: 15024 is 300.48, giving 300, and 15025 is 300.5, giving
// 301. Totals under 300 are paid in full at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, MinimumPayment,
    ::testing::Values(MinimumCase{1, 1}, MinimumCase{220, 220}, MinimumCase{300, 300},
                      MinimumCase{301, 300}, MinimumCase{1000, 300}, MinimumCase{14975, 300},
                      MinimumCase{15024, 300}, MinimumCase{15025, 301}, MinimumCase{15075, 302},
                      MinimumCase{20000, 400}, MinimumCase{46000, 920},
                      MinimumCase{2147483600, 42949672},
                      MinimumCase{std::numeric_limits<std::int32_t>::max(), 42949673}));

TEST(MinimumPayment, AgreesWithTheIntegerRuleAboveTheFloor) {
    for (std::int32_t total = 301; total <= 1'000'000; ++total) {
        const std::int32_t two_percent = (total + 25) / 50;
        ASSERT_EQ(minimum_payment(total), std::max(two_percent, 300)) << total;
    }
}

}  // namespace
}  // namespace purrvale
