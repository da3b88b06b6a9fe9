/*
 * Checks plan_payments. It states the minimum monthly payment and asks until a typed amount
 * reaches it. It then writes the total owed and the number of payments, or gives up with a message
 * when input ends. A total of zero or less writes and reads nothing. With the last argument false,
 * the text holds no schedule lines, so whole transcripts can be compared.
 */
#include "payment/payment_dialogue.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/memory_console.hpp"

namespace purrvale {
namespace {

struct DialogueCase {
    std::int32_t total;
    const char* typed;
    const char* written;
    const char* unread;
};

class PlanPayments : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(PlanPayments, AsksUntilThePaymentIsEnough) {
    const DialogueCase& c = GetParam();
    MemoryConsole console(c.typed);
    plan_payments(console.in, console.out, c.total, false);
    EXPECT_EQ(console.written(), c.written);
    EXPECT_EQ(console.unread(), c.unread);
}

constexpr const char* minimum_300 =
    "Minimum monthly payment is $3.00.\nHow much do you want to pay each month? ";
constexpr const char* refused_300 =
    "I'm sorry, the monthly payment must be at least $3.00.\n"
    "Enter new value for monthly payment: ";

// For 1000 cents the minimum is the 300-cent floor, and the schedule owes 1019, which takes 4
// payments of 300. A line with no number, like 'abc def', is refused once and dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanPayments,
    ::testing::Values(
        DialogueCase{1000, "3\n",
                     "Minimum monthly payment is $3.00.\nHow much do you want to pay each month? "
                     "\nTotal amount owed, including interest, is $10.19.\n"
                     "You will have to make 4 payment(s).\n\n",
                     "\n"},
        DialogueCase{1000, "\n\n  2.99\n3.00 x",
                     "Minimum monthly payment is $3.00.\nHow much do you want to pay each month? "
                     "I'm sorry, the monthly payment must be at least $3.00.\n"
                     "Enter new value for monthly payment: "
                     "\nTotal amount owed, including interest, is $10.19.\n"
                     "You will have to make 4 payment(s).\n\n",
                     " x"},
        DialogueCase{300, "3",
                     "Minimum monthly payment is $3.00.\n"
                     "How much do you want to pay each month? "
                     "\nTotal amount owed, including interest, is $3.00.\n"
                     "You will have to make 1 payment(s).\n\n",
                     ""},
        DialogueCase{1000, "",
                     "Minimum monthly payment is $3.00.\n"
                     "How much do you want to pay each month? "
                     "\nNo monthly payment was given, so no plan was made.\n",
                     ""},
        DialogueCase{1000, "abc def\n",
                     "Minimum monthly payment is $3.00.\n"
                     "How much do you want to pay each month? "
                     "I'm sorry, the monthly payment must be at least $3.00.\n"
                     "Enter new value for monthly payment: "
                     "\nNo monthly payment was given, so no plan was made.\n",
                     ""},
        // Nothing to pay: no plan, and no read.
        DialogueCase{0, "5\n", "", "5\n"}, DialogueCase{-50, "5\n", "", "5\n"}));

TEST(PlanPayments, EachLineOfTextIsRefusedOnceAndZeroXTenTwice) {
    // '$5 and more' costs one refusal for its whole line. '0x10' reads as 0 and is refused, then
    // 'x10' is refused as text. Five dollars then pays 1000 cents as 500, 500 and 8, which is
    // three payments.
    MemoryConsole console("$5 and more\n0x10\n5\n");
    plan_payments(console.in, console.out, 1000, false);
    const std::string written = console.written();
    std::size_t refusals = 0;
    for (std::size_t at = written.find("I'm sorry"); at != std::string::npos;
         at = written.find("I'm sorry", at + 1)) {
        ++refusals;
    }
    EXPECT_EQ(refusals, 3U);
    EXPECT_NE(written.find("You will have to make 3 payment(s)."), std::string::npos);
    EXPECT_EQ(console.unread(), "\n");
}

}  // namespace
}  // namespace purrvale
