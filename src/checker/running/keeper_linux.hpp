#pragma once

// The sandbox's own processes on Linux, the relay and the keeper, in a file each by what it owns:
// keeper_relay_linux.cpp makes the namespaces and forks the keeper; keeper_root_linux.cpp makes
// the keeper's root; keeper_filter_linux.cpp what no program may do; keeper_launch_linux.cpp
// starts a program; keeper_limits_linux.cpp what a run may use, and its end; keeper_loop_linux.cpp
// the keeper's loop and what it answers. Both processes are forked from a checker with several
// threads, so nothing here allocates: all they need is made before the fork, in KeeperPlan.
#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/running/sandbox_protocol_linux.hpp"

namespace purrvale::check::sandbox {

constexpr rlim_t largest_file = rlim_t{largest_file_mib} << 20U;

// What the keeper and the relay answer the checker.
ReplyMessage reply_of(Reply kind, int value = 0, std::uint32_t limits = 0, const char* step = "");
void send_message(int socket, const ReplyMessage& message);
void send_reply(int socket, Reply kind, int value = 0, std::uint32_t limits = 0,
                const char* step = "");
// Tells the checker which step of making the sandbox failed, and ends.
[[noreturn]] void unavailable(int socket, const char* step);
bool write_file(const char* path, std::string_view text);

// The root, and the programs' home in it.
void make_root(const KeeperPlan& plan);
bool mount_home(const KeeperPlan& plan);

// What no program may do: the seccomp filter, set on the keeper; the Landlock rules for writing,
// -1 where the kernel has none, -2 where they cannot be made.
bool refuse_what_no_program_needs(bool socket_pairs);
int make_write_rules(const std::vector<std::string>& writable);

// Starts a program on the streams given; -1 and `error` where it cannot.
pid_t start_program(char* const* argv, const std::array<int, 3>& streams, KeeperPlan& plan,
                    int& error);

// A run's end and what it may use.
void empty_namespace(pid_t main, int& status, bool& main_reaped);
struct Usage {
    unsigned long tasks = 0;
    unsigned long long bytes = 0;
};
Usage namespace_usage(int proc);
bool clear_folder(int directory, int depth, bool& largest_file_seen);
struct GroupCounts {
    long long memory = 0;
    long long processes = 0;
};
GroupCounts group_counts(const KeeperPlan& plan);

// Process 1 of the new PID namespace: makes the root, sets the limits and the filter, then
// serves the checker until it goes.
[[noreturn]] void keep(KeeperPlan& plan);

}  // namespace purrvale::check::sandbox
