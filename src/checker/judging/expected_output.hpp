#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace purrvale::check {

// What the shop writes for `input`, worked out by the shop's own visit on memory streams.
std::string expected_output(std::string_view input, bool print_payment_details);

// What the shop has written each time it waits for the next of `lines`, typed one at a time as
// on a console, and last everything it writes.
struct ExpectedScreens {
    std::vector<std::string> before_line;  // one for each line
    std::string at_end;
    std::string when_input_ended;  // when a read first found no more, or all if none did
};

ExpectedScreens expected_screens(const std::vector<std::string>& lines, bool print_payment_details);

// What the shop has written when its input, `input`, turns out to have ended.
std::string output_before_input_ends(std::string_view input, bool print_payment_details);

}  // namespace purrvale::check
