#pragma once

#include "checker/modes/command_line.hpp"

namespace purrvale::check {

// purrvale-check merge FILE...: the class's table and files made from its shards' --json files,
// as one run of the whole class would have made them. Returns the exit status.
int merge_shards(const CommandLine& line);

}  // namespace purrvale::check
