/*
 * Checks repayment_total, which walks a repayment schedule, optionally writing one line per
 * payment, and returns the total owed in 64-bit cents. The first payment carries no interest. Each
 * later one first pays the interest on the balance the previous one left, and the last is cut to
 * what remains. A balance of zero or less, or a payment not above the interest due, ends the walk.
 */
#include "payment/repayment_schedule.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/memory_console.hpp"

namespace purrvale {
namespace {

// Builds one schedule line, with 'principle' spelled as the program writes it.
std::string line(const char* interest, const char* principal, const char* balance) {
    return std::string("interest = ") + interest + ", principle = " + principal +
           ", balance = " + balance + ".\n";
}

struct ScheduleCase {
    std::int32_t balance;
    std::int32_t payment;
    std::string lines;
    std::int64_t total_owed;
};

class RepaymentTotal : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(RepaymentTotal, WritesOneLinePerPaymentAndReturnsTheTotalOwed) {
    const ScheduleCase& c = GetParam();
    MemoryConsole console("");
    EXPECT_EQ(repayment_total(console.out, c.balance, c.payment, true), c.total_owed);
    EXPECT_EQ(console.written(), c.lines);
}

TEST_P(RepaymentTotal, WritesNothingWithTheDetailsOffAndOwesTheSame) {
    const ScheduleCase& c = GetParam();
    MemoryConsole console("");
    EXPECT_EQ(repayment_total(console.out, c.balance, c.payment, false), c.total_owed);
    EXPECT_EQ(console.written(), "");
}

// 1000 at 300 runs: interest 0, balance 700; interest (2100 + 100) / 200 = 11, principal 289,
// balance 411; interest 6, balance 117; interest 2 and the last 117. The total owed is 300 + 300 +
// 300 + 119 = 1019. In the last case, interest on 990.00 is 14.85, above the 10.00 payment, so the
// walk stops after one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepaymentTotal,
    ::testing::Values(
        ScheduleCase{1000, 300,
                     line("  0.00", "  3.00", "  7.00") + line("  0.11", "  2.89", "  4.11") +
                         line("  0.06", "  2.94", "  1.17") + line("  0.02", "  1.17", "  0.00"),
                     1019},
        ScheduleCase{1100, 500,
                     line("  0.00", "  5.00", "  6.00") + line("  0.09", "  4.91", "  1.09") +
                         line("  0.02", "  1.09", "  0.00"),
                     1111},
        ScheduleCase{400, 300,
                     line("  0.00", "  3.00", "  1.00") + line("  0.02", "  1.00", "  0.00"), 402},
        ScheduleCase{301, 300,
                     line("  0.00", "  3.00", "  0.01") + line("  0.00", "  0.01", "  0.00"), 301},
        ScheduleCase{1000, 2000, line("  0.00", " 10.00", "  0.00"), 1000},
        ScheduleCase{220, 220, line("  0.00", "  2.20", "  0.00"), 220},
        ScheduleCase{0, 300, "", 0}, ScheduleCase{-5, 300, "", 0},
        // A payment that never exceeds the interest due stops instead of looping for ever.
        ScheduleCase{1000, 0, "", 0}, ScheduleCase{1000, -300, "", 0},
        ScheduleCase{100000, 1000, line("  0.00", " 10.00", "990.00"), 1000}));

// Returns count whole lines starting at line first, counted from 0. The text must hold that many
// newline-ended lines.
std::string lines_of(const std::string& text, std::size_t first, std::size_t count) {
    std::size_t begin = 0;
    for (std::size_t skipped = 0; skipped < first; ++skipped) {
        begin = text.find('\n', begin) + 1;
    }
    std::size_t end = begin;
    for (std::size_t taken = 0; taken < count; ++taken) {
        end = text.find('\n', end) + 1;
    }
    return text.substr(begin, end - begin);
}

TEST(RepaymentTotal, LongSchedulesEndWithASmallerLastPayment) {
    MemoryConsole console("");
    EXPECT_EQ(repayment_total(console.out, 46000, 920, true), 82979);
    const std::string written = console.written();
    ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 91);
    EXPECT_EQ(lines_of(written, 0, 3), line("  0.00", "  9.20", "450.80") +
                                           line("  6.76", "  2.44", "448.36") +
                                           line("  6.73", "  2.47", "445.89"));
    EXPECT_EQ(lines_of(written, 89, 2),
              line("  0.16", "  9.04", "  1.76") + line("  0.03", "  1.76", "  0.00"));

    MemoryConsole second("");
    EXPECT_EQ(repayment_total(second.out, 15025, 301, true), 27053);
    const std::string second_written = second.written();
    ASSERT_EQ(std::count(second_written.begin(), second_written.end(), '\n'), 90);
    EXPECT_EQ(lines_of(second_written, 0, 1), line("  0.00", "  3.01", "147.24"));
    EXPECT_EQ(lines_of(second_written, 89, 1), line("  0.04", "  2.60", "  0.00"));
}

TEST(RepaymentTotal, WideAmountsAreWrittenWhole) {
    MemoryConsole console("");
    repayment_total(console.out, 200000, 4000, true);
    EXPECT_EQ(lines_of(console.written(), 0, 1), line("  0.00", " 40.00", "1960.00"));
}

TEST(RepaymentTotal, TheLargestBasketOwesMoreThanThirtyTwoBitsHold) {
    MemoryConsole console("");
    // 3873999277 cents is above the 32-bit limit, so only the 64-bit result can hold it.
    EXPECT_EQ(repayment_total(console.out, 2147483600, 42949672, true), 3873999277);
    const std::string written = console.written();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 91);
}

}  // namespace
}  // namespace purrvale
