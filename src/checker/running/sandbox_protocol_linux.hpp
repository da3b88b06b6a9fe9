#pragma once

// What the checker and its sandbox's keeper tell each other over their socket pair, and what
// the keeper is given before it is forked. Linux only.
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checker/running/process_activity_linux.hpp"
#include "checker/running/program_host.hpp"

namespace purrvale::check::sandbox {

constexpr std::size_t message_size = std::size_t{64} * 1024;
constexpr std::size_t most_arguments = 1024;
// Processes of the user in the sandbox that are not the program's: the relay and the keeper.
constexpr unsigned sandbox_processes = 2;
// Where the keeper puts a program's three streams just before it starts it.
constexpr int first_stream = 20;
// The user programs run as when the checker runs as root: outside the sandbox too, it owns
// nothing and may change nothing.
constexpr uid_t unprivileged_user = 65534;
// The sandbox's own folder, and each run's home in it; only there and in /dev may a program
// open a file to write, where the kernel has Landlock.
constexpr const char* own_folder = "/purrvale";
constexpr const char* home_folder = "/purrvale/home";

enum class Request : std::uint32_t { start, stop, look };
enum class Reply : std::uint32_t {
    ready,
    unavailable,
    started,
    start_failed,
    ended,
    stopped,
    activity,
};

enum LimitBit : std::uint32_t { memory_bit = 1, processes_bit = 2, file_size_bit = 4 };
enum ActivityBit : std::uint32_t { known_bit = 1, busy_bit = 2, reading_bit = 4, timed_bit = 8 };

struct ReplyMessage {
    Reply kind = Reply::ready;
    int value = 0;  // an errno, or the program's wait status
    std::uint32_t limits = 0;
    std::uint32_t activity = 0;  // for `activity`: ActivityBits
    std::int64_t processor_microseconds = 0;
    std::uint64_t runs = 0;
    std::uint64_t reading_runs = 0;
    std::array<char, 80> step{};  // what could not be done, for `unavailable`
    // For `ended`: the processes of the run still there once its first one had gone and every
    // process that had ended was reaped, and the command of one of them.
    std::uint32_t left = 0;
    std::array<char, command_size> left_command{};
};

// One step in making the sandbox's own root, each path already under the new root.
struct MountStep {
    enum class Kind {
        folder,         // make a folder
        file,           // make an empty file, for a device or a hidden file to go on
        link,           // make a link to `source`
        bind,           // show `source` here, with what is mounted inside it
        attach,         // show the tree `tree` here: `source` as the programs' user owns it
        bind_writable,  // show `source` here, writable: a build's own folder
        detach,         // take away what a bind brought along: the new root inside itself
        read_only,      // make everything so far read-only
        device,         // show the device `source` here
        hide_folder,    // cover with an empty folder
        hide_file,      // cover with an empty file
        proc,           // the new process namespace's /proc, with /proc/sys read-only
        terminals,      // a /dev/pts of its own
    };
    Kind kind = Kind::folder;
    std::string path;
    std::string source;
    std::size_t tree = 0;  // for `attach`: its place in KeeperPlan::trees
};

// Everything the relay and the keeper need, made before the fork.
struct KeeperPlan {
    int socket = -1;
    std::vector<std::string> writable;  // folders that programs may write in, besides the home
    bool socket_pairs = false;          // a build's tools may make socket pairs
    std::string uid_map;
    std::string gid_map;
    bool change_user = false;  // the caller is root: programs run as unprivileged_user
    uid_t program_user = 0;    // inside the namespace
    gid_t program_group = 0;
    std::string root;  // the new root's folder, outside: an empty folder of the checker's
    std::vector<MountStep> steps;
    // Copies of shown folders, made by the checker, where files that the caller (root) owns
    // are the programs' user's, so that it may read and enter them whatever they allow others:
    // descriptors of mounts not yet attached anywhere, read-only.
    std::vector<int> trees;
    std::string working_folder;  // where programs start, inside
    std::string home_options;    // the home's tmpfs: its owner and size
    std::vector<char*> environment;
    std::vector<std::string> path_folders;  // where a program named without a folder is found
    // The stack a program's first moments run on, in the keeper: made here untouched, so that it
    // costs the checker no memory.
    std::unique_ptr<std::max_align_t[]> spawn_stack;  // NOLINT(*-avoid-c-arrays): uninitialised
    std::size_t spawn_stack_items = 0;
    unsigned processes = 0;
    std::size_t memory_bytes = 0;
    // Where the kernel holds the limits: a control group's files, or none (-1), where the keeper
    // watches them in /proc instead. The relay joins the group, and all its children are in it.
    std::array<int, 2> group_join{-1, -1};
    int write_rules = -1;  // the Landlock rules each program takes on, made by the keeper
    int memory_events = -1;
    int process_events = -1;
};

// Makes the namespaces and forks the keeper into them, then waits; never returns. Run in a
// child of the checker, with `plan.socket` its end of the socket pair.
[[noreturn]] void relay(KeeperPlan& plan, pid_t checker);

}  // namespace purrvale::check::sandbox
