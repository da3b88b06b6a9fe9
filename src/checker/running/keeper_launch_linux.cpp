// How the keeper starts a program. The new process shares the keeper's memory until it execs
// (clone with CLONE_VM and CLONE_VFORK, on a stack made before the fork), so nothing of the
// keeper's, which is the checker's, is copied; before it execs it puts its three streams in
// place, joins the Landlock rules, closes every other descriptor, starts a session and an IPC
// namespace of its own, becomes the programs' user where the caller is root, and is found on PATH
// as posix_spawnp would find it.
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

namespace {

// What a program's own process does before it becomes the program. It runs on the plan's stack
// in the keeper's memory, which the keeper does not touch until the exec: only system calls,
// nothing allocated, nothing of the keeper's changed but `error`.
struct Launch {
    char* const* argv = nullptr;
    const KeeperPlan* plan = nullptr;
    int error = 0;
};

// Execs the program as posix_spawnp would: a name without a slash is looked for on PATH, and a
// file that is no program is not run by a shell. Returns why it could not.
int exec_on_path(char* const* argv, const KeeperPlan& plan) {
    const char* name = argv[0];
    char* const* environment = plan.environment.data();
    if (std::strchr(name, '/') != nullptr) {
        execve(name, argv, environment);
        return errno;
    }
    std::array<char, 4096> path{};
    const std::size_t name_length = std::strlen(name);
    int error = ENOENT;
    for (const std::string& folder : plan.path_folders) {
        if (folder.size() + 1 + name_length >= path.size()) {
            continue;
        }
        std::memcpy(path.data(), folder.data(), folder.size());
        path[folder.size()] = '/';
        std::memcpy(path.data() + folder.size() + 1, name, name_length + 1);
        execve(path.data(), argv, environment);
        if (errno == EACCES) {
            error = EACCES;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return errno;
        }
    }
    return error;
}

int launch(void* data) {
    Launch& work = *static_cast<Launch*>(data);
    const KeeperPlan& plan = *work.plan;
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (const int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal, &default_action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    for (int stream = 0; stream < 3; ++stream) {
        if (dup2(first_stream + stream, stream) != stream) {
            work.error = errno;
            _exit(127);
        }
    }
    // Where the control group's memory runs out, the kernel stops one of the program's processes,
    // not the keeper: a root caller's programs may say so. Without root the write may be refused,
    // and the kernel takes the largest process, which the keeper seldom is.
    const int killable =
        plan.memory_events >= 0 ? open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC) : -1;
    if (killable >= 0 && write(killable, "1000", 4) == 4) {
        close(killable);
    }
    // Where a file may be opened to write: a FIFO or device of the caller's in a shown folder is
    // out of reach too.
    if (plan.write_rules >= 0 && syscall(SYS_landlock_restrict_self, plan.write_rules, 0U) != 0) {
        work.error = errno;
        _exit(127);
    }
    // Only the three streams: not the keeper's socket, not /proc, nothing else of the keeper's.
    syscall(SYS_close_range, 3U, ~0U, 0U);
    const bool ready =
        setsid() >= 0 && unshare(CLONE_NEWIPC) == 0 &&
        (!plan.change_user ||
         (syscall(SYS_setgroups, 0, nullptr) == 0 &&
          syscall(SYS_setresgid, plan.program_group, plan.program_group, plan.program_group) == 0 &&
          syscall(SYS_setresuid, plan.program_user, plan.program_user, plan.program_user) == 0));
    work.error = ready ? exec_on_path(work.argv, plan) : errno;
    _exit(127);
}

}  // namespace

// Starts the program on the streams at `first_stream` onwards, in a session of its own with
// no controlling terminal, so /dev/tty reaches nobody's terminal, and an IPC namespace of its
// own. The new process shares the keeper's memory until it execs, so nothing of the keeper's,
// which is the checker's, is copied.
pid_t start_program(char* const* argv, const std::array<int, 3>& streams, KeeperPlan& plan,
                    int& error) {
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const int target = first_stream + static_cast<int>(i);
        if (streams[i] < 0 || streams[i] >= first_stream ||
            dup3(streams[i], target, O_CLOEXEC) != target) {
            error = EBADF;
            return -1;
        }
    }
    Launch work;
    work.argv = argv;
    work.plan = &plan;
    // The stack grows down from its end, which its elements keep aligned as clone needs.
    void* top = plan.spawn_stack.get() + plan.spawn_stack_items;
    const pid_t pid = clone(launch, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &work);
    error = pid < 0 ? errno : work.error;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        close(first_stream + static_cast<int>(i));
    }
    if (pid > 0 && error != 0) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return error == 0 ? pid : -1;
}

}  // namespace purrvale::check::sandbox
// NOLINTEND(cppcoreguidelines-pro-type-vararg)
