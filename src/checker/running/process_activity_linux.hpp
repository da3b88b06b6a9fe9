#pragma once

// What a run's processes are doing, read from /proc. Nothing is allocated, so that the sandbox's
// keeper, forked from a checker with several threads, may use it. Linux only.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>

#include "checker/running/file_identity.hpp"
#include "checker/running/program_host.hpp"

namespace purrvale::check {

// Adds process `pid`'s processor time, its reaped children's included, and what each of its
// threads is doing, to `activity`. `proc` is an open /proc. A process that has gone adds
// nothing; one whose threads cannot be seen makes the activity not known. A thread waits for
// input where it reads the run's standard input, `input`, or waits on descriptors it cannot
// tell (a poll, a select) with no time limit; one that reads another pipe (a shell reading what
// a command it started writes) waits for that, not for input.
void add_process_activity(int proc, const char* pid, const FileIdentity& input, Activity& activity);

// The processor time of the children that process `pid` has reaped.
std::chrono::microseconds reaped_children_time(int proc, const char* pid);

// What a thread asleep in a system call waits for, read from its /proc/.../syscall line (the
// call's number and its six arguments): input (a read, or a wait on descriptors with no time
// limit), or a time (a sleep, or a wait with a limit), and the descriptor it reads, where it
// reads one.
struct ThreadWait {
    bool reading = false;
    bool timed = false;
    long reads = -1;
};
ThreadWait thread_wait(const char* syscall_text);

// The longest command kept of a process left running.
constexpr std::size_t command_size = 64;

// How many processes of a PID namespace there are besides its first, the keeper, and the
// command of one of them (its first word, else its name), read from the namespace's /proc
// `proc`. Nothing is allocated.
unsigned processes_besides_first(int proc, std::array<char, command_size>& command);

// The command of process `pid` (its first word, else its name), relative to /proc `proc`;
// empty where it has gone.
void process_command(int proc, const char* pid, std::array<char, command_size>& command);

// What process `root` and all it started, and has not let go of, are doing. Allocates: for
// programs started straight from the checker.
Activity process_tree_activity(pid_t root, const FileIdentity& input);

}  // namespace purrvale::check
