#pragma once

#include "checker/modes/command_line.hpp"
#include "checker/running/program_host.hpp"

namespace purrvale::check {

// One program through every check: each failing check written as soon as it is judged, then
// the summary, and the files the command line asks for. Returns the exit status.
int check_one_program(CommandLine line, Leftovers& leftovers);

}  // namespace purrvale::check
