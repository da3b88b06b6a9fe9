#pragma once

#include <chrono>
#include <vector>

#include "checker/engine/class_check.hpp"
#include "checker/modes/command_line.hpp"

namespace purrvale::check {

// A class's results, checked now or merged from its shards: the table and the time on standard
// output, then the files the command line asks for; the grade book in the roster's own form
// where it is a platform's. Returns the exit status.
int write_class_outputs(const CommandLine& line, std::vector<ProgramResult>& results,
                        const CheckOptions& options, const ClassShard& shard,
                        std::chrono::steady_clock::time_point started,
                        const RosterFile* roster = nullptr);

}  // namespace purrvale::check
