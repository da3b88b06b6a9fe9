#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checker/model/checks.hpp"

namespace purrvale::check {

// What the shop writes for `input`, worked out by the shop's own visit on memory streams.
std::string expected_output(std::string_view input, bool print_payment_details);

ExpectedScreens expected_screens(const std::vector<std::string>& lines, bool print_payment_details);

// What the shop has written when its input, `input`, turns out to have ended.
std::string output_before_input_ends(std::string_view input, bool print_payment_details);

}  // namespace purrvale::check
