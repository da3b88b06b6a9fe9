// What a program in the sandbox may not do, beyond what its namespaces already keep from it.
// A seccomp filter refuses the calls that reach outside the namespaces or hold memory no process
// counts (local sockets, socket pairs, memory files, SysV and POSIX IPC, keys, locks, io_uring),
// and calls of other architectures; Landlock lets files be opened to write only in /dev, the
// sandbox's own folder and the folders a build may write in. Both are made in the keeper, before
// any program starts, and each program takes them on as it starts: no program can undo either.
#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/keyctl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "checker/running/keeper_linux.hpp"
#include "checker/running/process_activity_linux.hpp"
#include "checker/running/sandbox_protocol_linux.hpp"
#include "checker/util/folder_entries_linux.hpp"

// This file is made of the system's own interfaces, and open, prctl and syscall take varargs.
// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)
namespace purrvale::check::sandbox {

// What no program is let do. A local socket reaches the caller's programs through files (a
// terminal multiplexer, an agent holding keys), which no namespace hides; socket pairs,
// memory files and shared memory hold memory that is nobody's resident memory; keys outlive
// the run, and locks are seen by other sandboxes. io_uring can do all of that, and system calls
// of other architectures pass no filter. The shop needs none of these.
constexpr std::array<long, 12> calls_refused{
    SYS_io_uring_setup, SYS_io_uring_enter, SYS_io_uring_register,
    SYS_socketpair,     SYS_memfd_create,   SYS_shmget,
    SYS_msgget,         SYS_semget,         SYS_mq_open,
    SYS_add_key,        SYS_request_key,    SYS_keyctl};
constexpr std::array<std::uint32_t, 3> socket_families_allowed{AF_INET, AF_INET6, AF_NETLINK};
constexpr std::array<std::uint32_t, 6> lock_commands{F_GETLK,     F_SETLK,     F_SETLKW,
                                                     F_OFD_GETLK, F_OFD_SETLK, F_OFD_SETLKW};

// A build may make socket pairs, which the Java compiler's files need; a program under check
// may not.
bool refuse_what_no_program_needs(bool socket_pairs) {
#if defined(__x86_64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_AARCH64;
#else
    return true;  // no filter here: the namespaces alone
#endif
    constexpr std::uint32_t x32_calls = 0x40000000;
    // The answers, at the end of the program in this order.
    constexpr std::array<std::uint32_t, 4> answers{SECCOMP_RET_ERRNO | EACCES, SECCOMP_RET_ALLOW,
                                                   SECCOMP_RET_ERRNO | ENOSYS,
                                                   SECCOMP_RET_ERRNO | ENOLCK};
    enum Answer : std::size_t { refuse, allow, missing, no_locks };
    std::array<sock_filter, 6 + calls_refused.size() + 1 + 3 + lock_commands.size() + 2 +
                                socket_families_allowed.size() + 1 + answers.size()>
        program{};
    std::size_t at = 0;
    const auto add = [&](sock_filter instruction) { program.at(at++) = instruction; };
    // A jump counts the instructions it passes over.
    const auto to = [&](Answer answer) {
        return static_cast<unsigned char>(program.size() - answers.size() + answer - (at + 1));
    };
    const auto load = [&](std::uint32_t offset) {
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset));
    };
    const auto jump_if = [&](std::uint32_t value, unsigned char to_true, unsigned char to_false) {
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, to_true, to_false));
    };
    load(offsetof(seccomp_data, arch));
    jump_if(architecture, 1, 0);
    add(BPF_STMT(BPF_RET | BPF_K, answers[refuse]));
    load(offsetof(seccomp_data, nr));
    add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, x32_calls, 0, 1));
    add(BPF_STMT(BPF_RET | BPF_K, answers[refuse]));
    for (const long call : calls_refused) {
        // A call number no call has, past the x32 ones refused above, keeps the program's shape.
        const bool let = socket_pairs && call == SYS_socketpair;
        jump_if(let ? ~0U : static_cast<std::uint32_t>(call), to(missing), 0);
    }
    jump_if(SYS_flock, to(no_locks), 0);
    // fcntl: its locking commands only.
    jump_if(SYS_fcntl, 0, static_cast<unsigned char>(1 + lock_commands.size() + 1));
    load(offsetof(seccomp_data, args[1]));
    for (const std::uint32_t command : lock_commands) {
        jump_if(command, to(no_locks), 0);
    }
    add(BPF_STMT(BPF_RET | BPF_K, answers[allow]));
    // socket: the network's families only, which reach nothing in a namespace of its own.
    jump_if(SYS_socket, 0, to(allow));
    load(offsetof(seccomp_data, args[0]));
    for (const std::uint32_t family : socket_families_allowed) {
        jump_if(family, to(allow), 0);
    }
    add(BPF_STMT(BPF_RET | BPF_K, answers[refuse]));
    for (const std::uint32_t answer : answers) {
        add(BPF_STMT(BPF_RET | BPF_K, answer));
    }
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return at == program.size() && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Lets a program open files to write beneath `folder`.
bool allow_writing_in(int rules, const char* folder) {
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = LANDLOCK_ACCESS_FS_WRITE_FILE;
    beneath.parent_fd = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    const bool added =
        beneath.parent_fd >= 0 &&
        syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0U) == 0;
    if (beneath.parent_fd >= 0) {
        close(beneath.parent_fd);
    }
    return added;
}

// Rules that let a program open files to write only in /dev, the sandbox's own folder and the
// folders it may write in; -1 where the kernel has no Landlock, and the read-only mounts hold
// alone. Nothing is allocated: the checker that forked this process may have had another
// thread inside the allocator, whose lock the child inherits held.
int make_write_rules(const std::vector<std::string>& writable) {
    landlock_ruleset_attr handled{};
    handled.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE;
    const auto rules =
        static_cast<int>(syscall(SYS_landlock_create_ruleset, &handled, sizeof handled, 0U));
    if (rules < 0) {
        return -1;
    }
    bool added = allow_writing_in(rules, "/dev") && allow_writing_in(rules, own_folder);
    for (const std::string& folder : writable) {
        added = added && allow_writing_in(rules, folder.c_str());
    }
    if (!added) {
        close(rules);
        return -2;
    }
    return rules;
}

}  // namespace purrvale::check::sandbox
// NOLINTEND(cppcoreguidelines-pro-type-vararg)
