#pragma once

#include "checker/modes/command_line.hpp"
#include "checker/running/program_host.hpp"

namespace purrvale::check {

// The autograder's run: the one submission in --submission built as a class's are, in the
// sandbox, then checked as one program; and its results file written whatever happens, with
// no score and why where it does not build or cannot be run. Returns the exit status.
int check_submission(CommandLine line, Leftovers& leftovers);

// The autograder's results file for a program that never ran, where one is asked for.
void write_autograder_unrun(const CommandLine& line, const std::string& why);

}  // namespace purrvale::check
