#pragma once

#include "checker/modes/command_line.hpp"
#include "checker/running/program_host.hpp"

namespace purrvale::check {

// Every program of a class through the same checks: a table, and the files for tools. Returns
// the exit status.
int check_whole_class(const CommandLine& line, Leftovers& leftovers);

}  // namespace purrvale::check
