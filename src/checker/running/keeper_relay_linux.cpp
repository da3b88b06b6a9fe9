// The relay: forked by the checker, it keeps only its socket, the control group's files and the
// shown trees, makes the user, mount, PID, network and IPC namespaces, has its user mapped (by a
// child left outside, where the caller is root and maps more than itself), joins the control group,
// and forks the keeper into the namespaces. Then it waits for the keeper. It dies with the
// checker's thread that made it, and the keeper with it.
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

// Run in a child of the relay, outside its namespaces: waits until the relay has made them,
// then writes its user and group maps.
[[noreturn]] void map_from_outside(const KeeperPlan& plan, pid_t relay_process,
                                   const std::array<int, 2>& made) {
    // Gone with the relay, even one that went before this line: then the pipe is closed too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(made[1]);
    if (getppid() != relay_process) {
        _exit(1);
    }
    char signal = 0;
    if (read(made[0], &signal, 1) != 1) {
        _exit(1);
    }
    std::array<char, 64> uid_map{};
    std::array<char, 64> gid_map{};
    const bool named = std::snprintf(uid_map.data(), uid_map.size(), "/proc/%d/uid_map",
                                     static_cast<int>(relay_process)) > 0 &&
                       std::snprintf(gid_map.data(), gid_map.size(), "/proc/%d/gid_map",
                                     static_cast<int>(relay_process)) > 0;
    _exit(named && write_file(uid_map.data(), plan.uid_map) &&
                  write_file(gid_map.data(), plan.gid_map)
              ? 0
              : 1);
}

}  // namespace

[[noreturn]] void relay(KeeperPlan& plan, pid_t checker) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != checker) {
        _exit(1);
    }
    // Only the socket, the control group's files and the shown trees stay open: no pipe of
    // another run, no terminal of the caller.
    const std::array<int*, 5> kept{&plan.socket, plan.group_join.data(), plan.group_join.data() + 1,
                                   &plan.memory_events, &plan.process_events};
    const auto each_kept = [&](const auto& take) {
        for (int* descriptor : kept) {
            take(*descriptor);
        }
        for (int& tree : plan.trees) {
            take(tree);
        }
    };
    // Each is moved past where they all go, then put in its place from 3 on.
    int count = 0;
    each_kept([&](const int& descriptor) { count += descriptor >= 0 ? 1 : 0; });
    each_kept([&](int& descriptor) {
        if (descriptor >= 0) {
            descriptor = fcntl(descriptor, F_DUPFD, 3 + count);
        }
    });
    int next = 3;
    each_kept([&](int& descriptor) {
        if (descriptor >= 0) {
            if (dup2(descriptor, next) < 0) {
                _exit(1);
            }
            descriptor = next++;
        }
    });
    syscall(SYS_close_range, static_cast<unsigned>(next), ~0U, 0U);
    const int null = open("/dev/null", O_RDWR);
    for (int stream = 0; stream < 3; ++stream) {
        dup2(null, stream);
    }
    if (null > 2) {
        close(null);
    }
    // Mapping more than one's own user takes root where the namespace is made: a process
    // left outside maps the relay's once it has made it.
    std::array<int, 2> made{-1, -1};
    const pid_t relay_process = getpid();
    const pid_t mapper = plan.change_user && pipe2(made.data(), O_CLOEXEC) == 0 ? fork() : -1;
    if (mapper == 0) {
        map_from_outside(plan, relay_process, made);
    }
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC) != 0) {
        unavailable(plan.socket, "making a user namespace");
    }
    bool mapped = false;
    if (plan.change_user) {
        int status = 1;
        mapped = mapper > 0 && write(made[1], "m", 1) == 1 &&
                 waitpid(mapper, &status, 0) == mapper && WIFEXITED(status) &&
                 WEXITSTATUS(status) == 0;
    } else {
        // A user without root must deny setgroups to map its own group.
        mapped = write_file("/proc/self/setgroups", "deny") &&
                 write_file("/proc/self/uid_map", plan.uid_map) &&
                 write_file("/proc/self/gid_map", plan.gid_map);
    }
    if (!mapped) {
        unavailable(plan.socket, "mapping the user into the namespace");
    }
    // The keeper and every program it starts are in the control group from their start, so no
    // run has to join it.
    for (int& group : plan.group_join) {
        if (group >= 0 && (write(group, "0", 1) != 1 || close(group) != 0)) {
            unavailable(plan.socket, "joining the control group");
        }
        group = -1;
    }
    const pid_t keeper = fork();
    if (keeper == 0) {
        keep(plan);
    }
    if (keeper < 0) {
        unavailable(plan.socket, "starting the sandbox's first process");
    }
    close(plan.socket);
    int status = 0;
    while (waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
}

}  // namespace purrvale::check::sandbox
// NOLINTEND(cppcoreguidelines-pro-type-vararg)
