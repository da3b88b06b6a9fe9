#include "app/visit.hpp"

#include <cstdint>

#include "app/visit_texts.hpp"
#include "common/char_reader.hpp"
#include "ordering/order_dialogue.hpp"
#include "payment/payment_dialogue.hpp"

namespace purrvale {

void run_visit(ConsoleInput& in, ConsoleOutput& out, bool print_payment_details) {
    if (print_payment_details) {
        out.write(visit_texts::notice_first);
        out.write(visit_texts::notice_second);
    }
    const std::int32_t order_total = take_order(in, out);
    if (order_total > 0) {
        plan_payments(in, out, order_total, print_payment_details);
    }
    out.write(visit_texts::closing_text);
    // The pause: two characters, whatever they are; usually the line end left behind the last
    // answer and the Enter that follows it.
    if (read_char(in)) {
        read_char(in);
    }
}

}  // namespace purrvale
