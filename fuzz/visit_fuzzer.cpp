// Runs whole visits on the fuzz input as typed text, with the payment details on and off, and
// checks what must hold for every input: the visit ends with the closing text, its output is
// bounded, and switching the details off removes exactly the notice and the schedule lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/visit.hpp"
#include "common/console_input.hpp"
#include "common/console_output.hpp"
#include "common/memory_streams.hpp"

namespace {

using purrvale::MemorySink;
using purrvale::MemorySource;

constexpr std::string_view notice =
    "This version of the sample program prints payment details.\n"
    "Your program does not need to do this.\n\n";
constexpr std::string_view closing = "\n\nPress Enter to end.\n";

std::string visit(std::string_view typed, bool print_payment_details, std::size_t chunk) {
    MemorySource source(typed, chunk);
    MemorySink sink;
    {
        purrvale::ConsoleOutput out(sink);
        purrvale::ConsoleInput in(source, out);
        purrvale::run_visit(in, out, print_payment_details);
    }
    return sink.text();
}

std::string without_details(const std::string& text) {
    if (text.compare(0, notice.size(), notice) != 0) {
        std::abort();
    }
    std::string kept;
    std::size_t from = notice.size();
    for (std::size_t line = text.find("interest = ", from); line != std::string::npos;
         line = text.find("interest = ", from)) {
        kept.append(text, from, line - from);
        from = text.find('\n', line) + 1;
    }
    kept.append(text, from);
    return kept;
}

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool ends_with(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const std::string with_details = visit(typed, true, size + 1);
    const std::string plain = visit(typed, false, 1);  // one byte per read: refills everywhere

    const std::size_t bound = 400 * size + 16 * 1024;
    require(with_details.size() <= bound && plain.size() <= bound);
    require(ends_with(with_details, closing) && ends_with(plain, closing));
    require(without_details(with_details) == plain);
    return 0;
}
