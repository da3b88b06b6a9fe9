#include "payment/payment_dialogue.hpp"

#include <string_view>

#include "common/char_reader.hpp"
#include "common/decimal_reader.hpp"
#include "common/money_display.hpp"
#include "common/number_text.hpp"
#include "payment/minimum_payment.hpp"
#include "payment/payment_texts.hpp"
#include "payment/repayment_schedule.hpp"
#include "payment/typed_amount.hpp"

namespace purrvale {
namespace {

using namespace payment_texts;  // NOLINT(google-build-using-namespace): its own texts

// The typed monthly payment in cents. Text that is not a number is dropped with the rest of
// its line, so each such line is refused once and the next read waits for a new one.
ReadStatus read_monthly_payment(ConsoleInput& in, std::int32_t& cents) {
    DecimalNumber typed;
    const ReadStatus status = read_decimal(in, typed);
    if (status == ReadStatus::stored) {
        cents = cents_from_dollars(typed);
    } else if (status == ReadStatus::no_number) {
        skip_line(in);
    }
    return status;
}

void write_sentence(ConsoleOutput& out, std::string_view before, std::string_view value,
                    std::string_view after) {
    out.write(before);
    out.write(value);
    out.write(after);
}

}  // namespace

void plan_payments(ConsoleInput& in, ConsoleOutput& out, std::int32_t order_total,
                   bool print_payment_details) {
    if (order_total <= 0) {
        return;  // nothing to pay, and a payment of 0 would be accepted and divide by zero
    }
    const std::int32_t minimum = minimum_payment(order_total);
    const NumberText minimum_text = money_text(minimum, 0);
    write_sentence(out, minimum_start, minimum_text.view(), ".\n");
    out.write(first_prompt);

    std::int32_t monthly_payment = 0;
    for (;;) {
        const ReadStatus status = read_monthly_payment(in, monthly_payment);
        if (status == ReadStatus::end_of_input) {
            out.write(no_plan);
            return;
        }
        if (status == ReadStatus::stored && monthly_payment >= minimum) {
            break;
        }
        write_sentence(out, refused_start, minimum_text.view(), ".\n");
        out.write(new_value_prompt);
    }

    const std::int64_t total_owed =
        repayment_total(out, order_total, monthly_payment, print_payment_details);
    const std::int64_t payments =
        total_owed / monthly_payment + (total_owed % monthly_payment != 0 ? 1 : 0);
    write_sentence(out, total_owed_start, money_text(total_owed, 0).view(), ".\n");
    write_sentence(out, payments_start, integer_text(payments, 0).view(), payments_end);
}

}  // namespace purrvale
