#pragma once

#include <chrono>
#include <string>

namespace purrvale::check {

// "2 s", "0.5 s".
std::string seconds_text(std::chrono::milliseconds duration);

}  // namespace purrvale::check
