/*
 * Steps through the repayment one payment at a time: each payment covers the interest charged on
 * the previous balance, the rest repays principal, and the next interest is computed on the
 * reduced balance.
 */
#include "payment/repayment_schedule.hpp"

#include <algorithm>

#include "common/money_display.hpp"
#include "payment/interest.hpp"
#include "payment/payment_texts.hpp"

namespace purrvale {
namespace {

void write_schedule_line(ConsoleOutput& out, std::int32_t interest, std::int32_t principal,
                         std::int32_t balance) {
    out.write(payment_texts::schedule_start);
    out.write(money_text(interest, 6).view());
    out.write(payment_texts::schedule_principal);
    out.write(money_text(principal, 6).view());
    out.write(payment_texts::schedule_balance);
    out.write(money_text(balance, 6).view());
    out.write(".\n");
}

}  // namespace

std::int64_t repayment_total(ConsoleOutput& out, std::int32_t balance, std::int32_t monthly_payment,
                             bool print_payment_details) {
    std::int32_t interest = 0;  // the first payment carries none
    std::int64_t total_owed = 0;
    while (balance > 0) {
        // In 64 bits; a 500-cent payment against 600 cents of interest gives -100 and ends the
        // loop with the balance unpaid.
        const std::int64_t uncapped_principal = std::int64_t{monthly_payment} - interest;
        if (uncapped_principal <= 0) {
            break;
        }
        // The last payment is cut to what remains, so the balance reaches exactly 0.
        const auto principal =
            static_cast<std::int32_t>(std::min<std::int64_t>(uncapped_principal, balance));
        total_owed += std::int64_t{principal} + interest;
        balance -= principal;
        if (print_payment_details) {
            write_schedule_line(out, interest, principal, balance);
        }
        interest = interest_due(balance);
    }
    return total_owed;
}

}  // namespace purrvale
