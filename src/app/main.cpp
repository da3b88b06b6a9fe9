#include "app/print_payment_details.hpp"
#include "app/standard_streams.hpp"
#include "app/visit.hpp"
#include "common/console_input.hpp"
#include "common/console_output.hpp"

// Runs one visit on the process's standard input and output, with the payment details on or off as
// the build-time switch sets them.
int main() {
    purrvale::StandardInput standard_input;
    purrvale::StandardOutput standard_output;
    purrvale::ConsoleOutput out(standard_output);
    purrvale::ConsoleInput in(standard_input, out);
    purrvale::run_visit(in, out, purrvale::print_payment_details);
    return 0;
}
