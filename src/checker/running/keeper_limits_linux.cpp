// What a run may use, and how the keeper ends one. Where a control group holds memory and
// processes, the kernel counts what it refused in the group's events files; elsewhere the keeper
// sums every process's threads and resident memory from /proc. To end a run the keeper, process 1
// of the namespace, kills every other process in it and reaps them all, and empties the home,
// noting a file that reached the largest size allowed.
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

// Stops every process in the namespace but the keeper, and reaps them; the main program's wait
// status goes into `status` if it is among them. Only process 1 of a PID namespace may do this:
// anywhere else kill(-1) would reach every process of the user.
void empty_namespace(pid_t main, int& status, bool& main_reaped) {
    if (getpid() != 1) {
        _exit(1);
    }
    for (;;) {
        kill(-1, SIGKILL);
        int wait_status = 0;
        const pid_t reaped = waitpid(-1, &wait_status, 0);
        if (reaped == main && !main_reaped) {
            status = wait_status;
            main_reaped = true;
        }
        if (reaped < 0 && errno == ECHILD) {
            return;
        }
    }
}

// The processes (threads counted, as the system counts them) and resident memory of every
// process in the namespace but the keeper.
Usage namespace_usage(int proc) {
    Usage usage;
    const auto page = static_cast<unsigned long long>(getpagesize());
    std::array<char, 1024> stat{};
    std::array<char, 32> path{};
    each_entry(proc, [&](const char* name) {
        if (!is_process_number(name) || std::strcmp(name, "1") == 0) {
            return;
        }
        const std::size_t name_length = std::strlen(name);
        if (name_length + sizeof "/stat" > path.size()) {
            return;
        }
        std::memcpy(path.data(), name, name_length);
        std::memcpy(path.data() + name_length, "/stat", sizeof "/stat");
        const int file = openat(proc, path.data(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            return;
        }
        const ssize_t size = read(file, stat.data(), stat.size() - 1);
        close(file);
        if (size <= 0) {
            return;
        }
        stat[static_cast<std::size_t>(size)] = '\0';
        // After the name in parentheses: field 3 onwards; threads are field 20, rss field 24.
        const char* field = std::strrchr(stat.data(), ')');
        unsigned long threads = 1;
        unsigned long long resident = 0;
        for (int number = 2; field != nullptr && number <= 24; ++number) {
            field = std::strchr(field + 1, ' ');
            if (field != nullptr && number + 1 == 20) {
                threads = std::strtoul(field + 1, nullptr, 10);
            } else if (field != nullptr && number + 1 == 24) {
                resident = std::strtoull(field + 1, nullptr, 10);
            }
        }
        usage.tasks += threads;
        usage.bytes += resident * page;
    });
    return usage;
}

// Empties a folder of the run's home, and notes a file that reached the largest size allowed:
// a write went past it. Returns whether everything in it is gone.
// NOLINTNEXTLINE(misc-no-recursion): as deep as `depth` at most
bool clear_folder(int directory, int depth, bool& largest_file_seen) {
    for (bool removed = true; removed;) {
        removed = false;
        bool left = false;
        // NOLINTNEXTLINE(misc-no-recursion): as deep as `depth` at most
        each_entry(directory, [&](const char* name) {
            struct stat status {};
            if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                return;
            }
            if (S_ISREG(status.st_mode) && static_cast<rlim_t>(status.st_size) >= largest_file) {
                largest_file_seen = true;
            }
            if (S_ISDIR(status.st_mode)) {
                const int inner = openat(directory, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (inner >= 0) {
                    fchmod(inner, S_IRWXU);
                    if (depth == 0 || !clear_folder(inner, depth - 1, largest_file_seen)) {
                        left = true;
                    }
                    close(inner);
                }
            }
            if (unlinkat(directory, name, S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) == 0) {
                removed = true;
            } else {
                left = true;
            }
        });
        if (!removed) {
            return !left;
        }
    }
    return true;
}

namespace {

// A count the kernel keeps in a control group's events file ("oom_kill 2"); 0 without one.
long long event_count(int file, const char* name) {
    if (file < 0) {
        return 0;
    }
    std::array<char, 1024> text{};
    const ssize_t size = pread(file, text.data(), text.size() - 1, 0);
    if (size <= 0) {
        return 0;
    }
    const std::size_t length = std::strlen(name);
    for (const char* line = text.data(); line != nullptr && *line != '\0';) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ' ') {
            return std::strtoll(line + length + 1, nullptr, 10);
        }
        line = std::strchr(line, '\n');
        line = line == nullptr ? nullptr : line + 1;
    }
    return 0;
}

}  // namespace

GroupCounts group_counts(const KeeperPlan& plan) {
    return {event_count(plan.memory_events, "oom_kill"), event_count(plan.process_events, "max")};
}

}  // namespace purrvale::check::sandbox
// NOLINTEND(cppcoreguidelines-pro-type-vararg)
