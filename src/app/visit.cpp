#include "app/visit.hpp"

#include <cstdint>

#include "common/char_reader.hpp"
#include "ordering/order_dialogue.hpp"
#include "payment/payment_dialogue.hpp"

namespace purrvale {

void run_visit(ConsoleInput& in, ConsoleOutput& out, bool print_payment_details) {
    if (print_payment_details) {
        out.write("This version of the sample program prints payment details.\n");
        out.write("Your program does not need to do this.\n\n");
    }
    const std::int32_t order_total = take_order(in, out);
    if (order_total > 0) {
        plan_payments(in, out, order_total, print_payment_details);
    }
    out.write("\n\nPress Enter to end.\n");
    // The pause: two characters, whatever they are; usually the line end left behind the last
    // answer and the Enter that follows it.
    if (read_char(in)) {
        read_char(in);
    }
}

}  // namespace purrvale
