#include "checker/judging/expected_output.hpp"

#include "app/visit.hpp"
#include "common/memory_console.hpp"

namespace purrvale::check {

std::string expected_output(std::string_view input, bool print_payment_details) {
    MemoryConsole console(input, input.size() + 1);
    run_visit(console.in, console.out, print_payment_details);
    return console.written();
}

}  // namespace purrvale::check
