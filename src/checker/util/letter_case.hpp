#pragma once

#include <string>
#include <string_view>

namespace purrvale::check {

// The text with every ASCII capital made small, and every other byte as it was.
std::string lower_case(std::string_view text);

}  // namespace purrvale::check
