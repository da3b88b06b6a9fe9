/*
 * Checks take_order, which reads commands, product codes and amounts, and returns the checked-out
 * total in cents, or 0 when the order is cancelled or input ends. The totals follow from food at
 * 350 cents, litter at 220 and toys at 400. Each case also pins what is left unread after
 * checkout.
 */
#include "ordering/order_dialogue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/memory_console.hpp"

namespace purrvale {
namespace {

constexpr const char* cancelled = "\nOrder cancelled.  Please visit Purrvale again.\n\n";

struct OrderCase {
    const char* typed;
    std::int32_t total;
    const char* unread;  // what the dialogue leaves for the closing pause
};

class TakeOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TakeOrder, ReturnsTheCheckedOutTotal) {
    const OrderCase& c = GetParam();
    MemoryConsole console(c.typed);
    EXPECT_EQ(take_order(console.in, console.out), c.total);
    EXPECT_EQ(console.unread(), c.unread);
}

// Deletions subtract, so 'd l 2' makes litter negative and the first checkout is refused. 6135667
// food is 2147483450 cents, 197 below the 32-bit limit, so adding 220 for litter is refused and
// the total stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeOrder,
    ::testing::Values(OrderCase{"q\n\n", 0, "\n\n"}, OrderCase{"c\n\n", 0, "\n\n"},
                      OrderCase{"a\nf 2\na t 1\nc\n5\n", 1100, "\n5\n"},
                      OrderCase{"A F 2 af2 c", 1400, ""}, OrderCase{"a f 3 d f 1 cx", 700, "x"},
                      OrderCase{"a x 5 a f 1 c", 350, ""}, OrderCase{"d l 2 c a l 3 c", 220, ""},
                      OrderCase{"a t -1 d t -2 a f 0 c", 400, ""},
                      OrderCase{"a f 6135667 c", 2147483450, ""},
                      OrderCase{"a f 6135667 a l 1 c", 2147483450, ""},
                      OrderCase{"a f 99999999999 a f 1 c", 350, ""},
                      OrderCase{"a f x1 c", 0, ""},  // 'x' is a command, then '1' another
                      OrderCase{"a f 2", 0, ""}, OrderCase{"", 0, ""}));

TEST(TakeOrder, EndOfInputAtEveryReadCancelsTheOrder) {
    // Each text ends at a different read: the command, the product code, the amount, after a lone
    // sign, and after an unknown command or product.
    for (const char* typed : {"", "  \n", "a", "a ", "a f", "a f -", "d\nx\n", "x"}) {
        MemoryConsole console(typed);
        EXPECT_EQ(take_order(console.in, console.out), 0) << typed;
        const std::string written = console.written();
        ASSERT_GE(written.size(), std::string(cancelled).size());
        EXPECT_EQ(written.substr(written.size() - std::string(cancelled).size()), cancelled)
            << typed;
    }
}

TEST(TakeOrder, RefusedChangesLeaveTheBasketAndSayWhy) {
    // 5368709 toys is 2147483600 cents. Adding one toy and deleting -1 toys each pass the 32-bit
    // limit, so the limits message must appear twice, and the quantity 5368710 is never shown.
    MemoryConsole console("a t 5368709 a t 1 d t -1 a f 2147483648 a f - c");
    EXPECT_EQ(take_order(console.in, console.out), 2147483600);
    const std::string written = console.written();
    const std::string limits =
        "That would take the order beyond the shop's limits, please try again.\n";
    const std::string too_large = "That amount is out of range, please try again.\n";
    EXPECT_NE(written.find(limits), std::string::npos);
    EXPECT_NE(written.find(limits, written.find(limits) + 1), std::string::npos);
    EXPECT_NE(written.find(too_large), std::string::npos);
    EXPECT_EQ(written.find("5368710"), std::string::npos);
}

}  // namespace
}  // namespace purrvale
