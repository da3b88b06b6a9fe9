#pragma once

// What the checker and its sandbox's keeper tell each other over their socket pair, and what
// the keeper is given before it is forked. Linux only.
#include <spawn.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/running/program_host.hpp"

namespace purrvale::check::sandbox {

constexpr std::size_t message_size = std::size_t{64} * 1024;
constexpr std::size_t most_arguments = 1024;
// Processes of the user in the sandbox that are not the program's: the relay and the keeper.
constexpr unsigned sandbox_processes = 2;
// Where the keeper puts a program's three streams just before it starts it.
constexpr int first_stream = 20;

enum class Request : std::uint32_t { start, stop };
enum class Reply : std::uint32_t { ready, unavailable, started, start_failed, ended, stopped };

enum LimitBit : std::uint32_t { memory_bit = 1, processes_bit = 2, file_size_bit = 4 };

struct ReplyMessage {
    Reply kind = Reply::ready;
    int value = 0;  // an errno, or the program's wait status
    std::uint32_t limits = 0;
    std::array<char, 80> step{};  // what could not be done, for `unavailable`
};

// Everything the relay and the keeper need, made before the fork.
struct KeeperPlan {
    int socket = -1;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string uid_map;
    std::string gid_map;
    std::string scratch;        // empty outside; inside, a tmpfs emptied after every run
    std::string tmpfs_options;  // its size, at most the memory limit
    std::vector<char*> environment;
    posix_spawn_file_actions_t actions{};  // the streams at first_stream onwards become 0 to 2
    posix_spawnattr_t attributes{};        // a new session, no signal blocked or caught
    unsigned processes = 0;
    std::size_t memory_bytes = 0;
};

// Makes the namespaces and forks the keeper into them, then waits; never returns. Run in a
// child of the checker, with `plan.socket` its end of the socket pair.
[[noreturn]] void relay(KeeperPlan& plan, pid_t checker);

}  // namespace purrvale::check::sandbox
