// The sandbox's own processes on Linux: the relay, which makes the namespaces, and the keeper,
// process 1 of the new PID namespace, which starts each program, watches its memory and
// processes, and empties the namespace after every run. Both are forked from a checker with
// several threads, so neither allocates: what they need is made before the fork.
#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "checker/running/sandbox_protocol_linux.hpp"

#ifndef SYS_mount_setattr
#define SYS_mount_setattr 442
#endif

// This file is made of the system's own interfaces, and open, prctl and syscall take varargs.
// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)
namespace purrvale::check::sandbox {
namespace {

constexpr std::uint64_t mount_attribute_read_only = 0x1;  // MOUNT_ATTR_RDONLY
constexpr unsigned at_recursive = 0x8000;                 // AT_RECURSIVE
constexpr rlim_t largest_file = rlim_t{largest_file_mib} << 20U;
// How often the keeper looks at a run's memory and processes.
constexpr int look_interval_ms = 5;

// The mount_setattr argument, named here since the system's header clashes with <sys/mount.h>.
struct MountAttributes {
    std::uint64_t set = 0;
    std::uint64_t clear = 0;
    std::uint64_t propagation = 0;
    std::uint64_t user_namespace = 0;
};

void send_reply(int socket, Reply kind, int value = 0, std::uint32_t limits = 0,
                const char* step = "") {
    ReplyMessage message;
    message.kind = kind;
    message.value = value;
    message.limits = limits;
    std::strncpy(message.step.data(), step, message.step.size() - 1);
    while (send(socket, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void unavailable(int socket, const char* step) {
    send_reply(socket, Reply::unavailable, errno, 0, step);
    _exit(1);
}

bool write_file(const char* path, std::string_view text) {
    const int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(file);
    return written;
}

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

// Calls `visit` with the name of every entry of a folder but "." and "..", read from the start.
template <typename Visit>
// NOLINTNEXTLINE(misc-no-recursion): clear_folder's walk, as deep as its `depth` at most
void each_entry(int directory, Visit&& visit) {
    std::array<char, 8192> entries{};
    lseek(directory, 0, SEEK_SET);
    long count = 0;
    while ((count = syscall(SYS_getdents64, directory, entries.data(), entries.size())) > 0) {
        for (long at = 0; at < count;) {
            const char* entry = entries.data() + at;
            unsigned short length = 0;
            std::memcpy(&length, entry + 16, sizeof length);  // d_reclen
            const char* name = entry + 19;                    // d_name
            at += length;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                visit(name);
            }
        }
    }
}

// The processes (threads counted, as the system counts them) and resident memory of every
// process in the namespace but the keeper.
struct Usage {
    unsigned long tasks = 0;
    unsigned long long bytes = 0;
};

Usage namespace_usage(int proc) {
    Usage usage;
    const auto page = static_cast<unsigned long long>(getpagesize());
    std::array<char, 1024> stat{};
    std::array<char, 32> path{};
    each_entry(proc, [&](const char* name) {
        if (name[0] < '1' || name[0] > '9' || std::strcmp(name, "1") == 0) {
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

// Programs may make no socket of the kind that reaches the caller's programs through files
// (a terminal multiplexer, an agent holding keys): the network namespace cannot hide those.
// io_uring, which can make sockets too, and system calls of other architectures are refused.
bool refuse_local_sockets() {
#if defined(__x86_64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_AARCH64;
#else
    return true;  // no filter here: the network namespace alone
#endif
    constexpr std::uint32_t refused = SECCOMP_RET_ERRNO | EACCES;
    constexpr std::uint32_t x32_calls = 0x40000000;
    std::array<sock_filter, 12> program{{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, refused),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, x32_calls, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refused),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, refused),
    }};
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Starts the program as the plan's spawn settings say: on the streams at `first_stream` onwards,
// in a session of its own, with no controlling terminal, so /dev/tty reaches nobody's terminal.
// posix_spawn allocates nothing and copies none of the keeper's memory, which is the
// checker's.
pid_t start_program(char* const* argv, const std::array<int, 3>& streams, const KeeperPlan& plan,
                    int& error) {
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const int target = first_stream + static_cast<int>(i);
        if (streams[i] < 0 || streams[i] >= first_stream ||
            dup3(streams[i], target, O_CLOEXEC) != target) {
            error = EBADF;
            return -1;
        }
    }
    pid_t pid = -1;
    error =
        posix_spawnp(&pid, argv[0], &plan.actions, &plan.attributes, argv, plan.environment.data());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        close(first_stream + static_cast<int>(i));
    }
    return error == 0 ? pid : -1;
}

// The run's home and temporary folder: memory, at most as much as a run may use.
bool mount_home(const KeeperPlan& plan) {
    return mount("tmpfs", plan.scratch.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                 plan.tmpfs_options.c_str()) == 0;
}

// One run at a time: start, watch, stop and empty the namespace, until the checker goes.
class Keeper {
public:
    Keeper(const KeeperPlan& plan, int proc, int children)
        : plan_(plan), proc_(proc), children_(children) {}

    [[noreturn]] void serve() {
        for (;;) {
            std::array<pollfd, 2> ready{{{plan_.socket, POLLIN, 0}, {children_, POLLIN, 0}}};
            poll(ready.data(), ready.size(), running_ ? look_interval_ms : -1);
            if ((ready[1].revents & POLLIN) != 0) {
                reap();
            }
            if (running_) {
                look();
            }
            if (ready[0].revents != 0) {
                take_request();
            }
        }
    }

private:
    void reap() {
        signalfd_siginfo info{};
        while (read(children_, &info, sizeof info) > 0) {
        }
        int status = 0;
        pid_t reaped = 0;
        while ((reaped = waitpid(-1, &status, WNOHANG)) > 0) {
            if (reaped == main_ && !main_reaped_) {
                main_reaped_ = true;
                send_reply(plan_.socket, Reply::ended, status, limits_);
            }
        }
    }

    void look() {
        const Usage usage = namespace_usage(proc_);
        std::uint32_t passed = 0;
        if (usage.tasks > plan_.processes) {
            passed |= processes_bit;
        }
        if (usage.bytes > plan_.memory_bytes) {
            passed |= memory_bit;
        }
        if (passed != 0) {
            limits_ |= passed;
            int status = 0;
            const bool was_reaped = main_reaped_;
            empty_namespace(main_, status, main_reaped_);
            if (main_reaped_ && !was_reaped) {
                send_reply(plan_.socket, Reply::ended, status, limits_);
            }
        }
    }

    void take_request() {
        std::array<char, message_size> text{};
        alignas(cmsghdr) std::array<char, CMSG_SPACE(3 * sizeof(int))> control{};
        iovec part{text.data(), text.size() - 1};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        const ssize_t size = recvmsg(plan_.socket, &message, MSG_CMSG_CLOEXEC);
        if (size <= 0) {
            if (size < 0 && errno == EINTR) {
                return;
            }
            _exit(0);  // the checker has gone; the namespace goes with the keeper
        }
        Request kind{};
        std::memcpy(&kind, text.data(), sizeof kind);
        if (kind == Request::start) {
            start(message, text, static_cast<std::size_t>(size));
        } else {
            stop();
        }
    }

    void start(msghdr& message, std::array<char, message_size>& text, std::size_t size) {
        std::array<int, 3> streams{-1, -1, -1};
        const cmsghdr* header = CMSG_FIRSTHDR(&message);
        if (header != nullptr && header->cmsg_type == SCM_RIGHTS) {
            std::memcpy(streams.data(), CMSG_DATA(header), sizeof streams);
        }
        std::array<char*, most_arguments + 1> argv{};
        std::size_t count = 0;
        for (std::size_t at = sizeof(Request); at < size && count < most_arguments;) {
            argv[count++] = text.data() + at;
            at += std::strlen(text.data() + at) + 1;
        }
        limits_ = 0;
        main_reaped_ = false;
        int error = 0;
        main_ = start_program(argv.data(), streams, plan_, error);
        for (const int stream : streams) {
            close(stream);
        }
        running_ = main_ > 0;
        send_reply(plan_.socket, running_ ? Reply::started : Reply::start_failed, error);
    }

    void stop() {
        if (running_) {
            int status = 0;
            const bool was_reaped = main_reaped_;
            empty_namespace(main_, status, main_reaped_);
            if (main_reaped_ && !was_reaped) {
                send_reply(plan_.socket, Reply::ended, status, limits_);
            }
            empty_home();
            running_ = false;
        }
        send_reply(plan_.socket, Reply::stopped, 0, limits_);
    }

    // The next run finds the home as fresh as the first did. Emptying is fast; a tree too deep
    // to empty gets a new file system instead.
    void empty_home() {
        constexpr int deepest_folder = 16;
        const int home = open(plan_.scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool largest_file_seen = false;
        const bool emptied = home >= 0 && clear_folder(home, deepest_folder, largest_file_seen);
        if (home >= 0) {
            fchmod(home, S_IRWXU);
            close(home);
        }
        if (largest_file_seen) {
            limits_ |= file_size_bit;
        }
        if (!emptied) {
            umount2(plan_.scratch.c_str(), MNT_DETACH);
            mount_home(plan_);
        }
    }

    const KeeperPlan& plan_;
    int proc_;
    int children_;
    pid_t main_ = -1;
    bool running_ = false;
    bool main_reaped_ = false;
    std::uint32_t limits_ = 0;
};

// Process 1 of the new PID namespace.
[[noreturn]] void keep(const KeeperPlan& plan) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        unavailable(plan.socket, "making the mounts private");
    }
    MountAttributes read_only;
    read_only.set = mount_attribute_read_only;
    if (syscall(SYS_mount_setattr, AT_FDCWD, "/", at_recursive, &read_only, sizeof read_only) !=
        0) {
        unavailable(plan.socket, "making the file system read-only");
    }
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        unavailable(plan.socket, "mounting /proc for the new process namespace");
    }
    // Terminals of its own: the caller's terminal is not among them.
    if (mount("devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC, "newinstance,mode=0620") !=
        0) {
        unavailable(plan.socket, "mounting /dev/pts");
    }
    if (!mount_home(plan)) {
        unavailable(plan.socket, "mounting the programs' home");
    }
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    sigset_t children_signal;
    sigemptyset(&children_signal);
    sigaddset(&children_signal, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &children_signal, nullptr);
    const int children = signalfd(-1, &children_signal, SFD_NONBLOCK | SFD_CLOEXEC);
    if (proc < 0 || children < 0) {
        unavailable(plan.socket, "watching the namespace's processes");
    }

    // Limits every program inherits; the relay and the keeper count towards the processes.
    const rlimit processes{plan.processes + sandbox_processes + 1,
                           plan.processes + sandbox_processes + 1};
    const rlimit file_size{largest_file, largest_file};
    const rlimit no_core{0, 0};
    if (setrlimit(RLIMIT_NPROC, &processes) != 0 || setrlimit(RLIMIT_FSIZE, &file_size) != 0 ||
        setrlimit(RLIMIT_CORE, &no_core) != 0) {
        unavailable(plan.socket, "setting the limits");
    }
    // No program gains a capability: not by running as root in the namespace, not from a file.
    for (int capability = 0; prctl(PR_CAPBSET_READ, capability) >= 0; ++capability) {
        prctl(PR_CAPBSET_DROP, capability);
    }
    constexpr unsigned long no_root = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20;  // NOROOT... NO_SETUID
    if (prctl(PR_SET_SECUREBITS, no_root) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        unavailable(plan.socket, "dropping the capabilities");
    }
    // cppcheck-suppress knownConditionTrueFalse ; it does not see the architecture
    if (!refuse_local_sockets()) {
        unavailable(plan.socket, "refusing local sockets");
    }
    send_reply(plan.socket, Reply::ready);
    Keeper(plan, proc, children).serve();
}

// The relay: makes the namespaces, then forks the keeper into them and waits. Killed with the
// checker's thread that made it, and the keeper with it.
}  // namespace

[[noreturn]] void relay(KeeperPlan& plan, pid_t checker) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != checker) {
        _exit(1);
    }
    // Only the socket stays open: no pipe of another run, no terminal of the caller.
    if (dup2(plan.socket, 3) < 0) {
        _exit(1);
    }
    plan.socket = 3;
    syscall(SYS_close_range, 4U, ~0U, 0U);
    const int null = open("/dev/null", O_RDWR);
    for (int stream = 0; stream < 3; ++stream) {
        dup2(null, stream);
    }
    if (null > 2) {
        close(null);
    }
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC) != 0) {
        unavailable(plan.socket, "making a user namespace");
    }
    if (!write_file("/proc/self/setgroups", "deny") ||
        !write_file("/proc/self/uid_map", plan.uid_map) ||
        !write_file("/proc/self/gid_map", plan.gid_map)) {
        unavailable(plan.socket, "mapping the user into the namespace");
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
