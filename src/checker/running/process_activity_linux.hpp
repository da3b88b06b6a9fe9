#pragma once

// What a run's processes are doing, read from /proc. Nothing is allocated, so that the sandbox's
// keeper, forked from a checker with several threads, may use it. Linux only.
#include <sys/types.h>

#include <chrono>

#include "checker/running/program_host.hpp"

namespace purrvale::check {

// Adds process `pid`'s processor time, its reaped children's included, and what each of its
// threads is doing, to `activity`. `proc` is an open /proc. A process that has gone adds
// nothing; one whose threads cannot be seen makes the activity not known.
void add_process_activity(int proc, const char* pid, Activity& activity);

// The processor time of the children that process `pid` has reaped.
std::chrono::microseconds reaped_children_time(int proc, const char* pid);

// What process `root` and all it started, and has not let go of, are doing. Allocates: for
// programs started straight from the checker.
Activity process_tree_activity(pid_t root);

}  // namespace purrvale::check
