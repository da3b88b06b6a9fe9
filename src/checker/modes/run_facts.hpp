#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "checker/engine/check_suite.hpp"

namespace purrvale::check {

// One line: why there is no sandbox; where the system refuses one, how to allow one, and how to
// go without.
std::string sandbox_unavailable(const SandboxUnavailable& error);

// Processor time this process used itself, not counting the programs it ran.
std::chrono::milliseconds own_processor_time();

// How many named checks a program goes through with these options.
std::size_t named_count(const CheckOptions& options);

}  // namespace purrvale::check
