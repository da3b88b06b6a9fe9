#pragma once

#include <string>
#include <string_view>

namespace purrvale::check {

// What the shop writes for `input`, worked out by the shop's own visit on memory streams.
std::string expected_output(std::string_view input, bool print_payment_details);

}  // namespace purrvale::check
