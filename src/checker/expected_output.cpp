/*
 * Produces what the sample visit program prints for a given input by running run_visit on
 * in-memory streams and returning the captured text.
 */
#include "checker/expected_output.hpp"

#include "app/visit.hpp"
#include "common/console_input.hpp"
#include "common/console_output.hpp"
#include "common/memory_streams.hpp"

namespace purrvale::check {

std::string expected_output(std::string_view input, bool print_payment_details) {
    MemorySource source(input, input.size() + 1);
    MemorySink sink;
    {
        ConsoleOutput out(sink);
        ConsoleInput in(source, out);
        run_visit(in, out, print_payment_details);
    }
    return sink.text();
}

}  // namespace purrvale::check
