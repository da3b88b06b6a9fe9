// The sandbox's own processes on Linux: the relay, which makes the namespaces, and the keeper,
// process 1 of the new PID namespace, which makes the sandbox's own root, starts each program,
// watches its memory and processes, and empties the namespace after every run. Both are forked
// from a checker with several threads, so neither allocates: what they need is made before the
// fork.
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

#include "checker/running/process_activity_linux.hpp"
#include "checker/running/sandbox_protocol_linux.hpp"
#include "checker/util/folder_entries_linux.hpp"

#ifndef SYS_mount_setattr
#define SYS_mount_setattr 442
#endif
#ifndef SYS_move_mount
#define SYS_move_mount 429
#endif

// This file is made of the system's own interfaces, and open, prctl and syscall take varargs.
// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)
namespace purrvale::check::sandbox {
namespace {

constexpr std::uint64_t mount_attribute_read_only = 0x1;   // MOUNT_ATTR_RDONLY
constexpr std::uint64_t mount_attribute_no_setuid = 0x2;   // MOUNT_ATTR_NOSUID
constexpr std::uint64_t mount_attribute_no_devices = 0x4;  // MOUNT_ATTR_NODEV
constexpr unsigned at_recursive = 0x8000;                  // AT_RECURSIVE
constexpr unsigned move_mount_from_empty_path = 0x4;       // MOVE_MOUNT_F_EMPTY_PATH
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

ReplyMessage reply_of(Reply kind, int value = 0, std::uint32_t limits = 0, const char* step = "") {
    ReplyMessage message;
    message.kind = kind;
    message.value = value;
    message.limits = limits;
    std::strncpy(message.step.data(), step, message.step.size() - 1);
    return message;
}

void send_message(int socket, const ReplyMessage& message) {
    while (send(socket, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

void send_reply(int socket, Reply kind, int value = 0, std::uint32_t limits = 0,
                const char* step = "") {
    send_message(socket, reply_of(kind, value, limits, step));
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

// The run's home and temporary folder: memory, as much as the largest file.
bool mount_home(const KeeperPlan& plan) {
    return mount("tmpfs", home_folder, "tmpfs", MS_NOSUID | MS_NODEV, plan.home_options.c_str()) ==
           0;
}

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

struct GroupCounts {
    long long memory = 0;
    long long processes = 0;
};

GroupCounts group_counts(const KeeperPlan& plan) {
    return {event_count(plan.memory_events, "oom_kill"), event_count(plan.process_events, "max")};
}

// One run at a time: start, watch, stop and empty the namespace, until the checker goes.
class Keeper {
public:
    Keeper(KeeperPlan& plan, int proc, int children)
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
    // Reaps every process that has ended. Once the program's own has, what is still in the
    // namespace was left running by it: the run has ended when the last of them has gone, and
    // the checker is told which are left, so that no clock decides it.
    void reap() {
        signalfd_siginfo info{};
        while (read(children_, &info, sizeof info) > 0) {
        }
        int status = 0;
        int main_status = 0;
        bool main_now = false;
        pid_t reaped = 0;
        while ((reaped = waitpid(-1, &status, WNOHANG)) > 0) {
            if (reaped == main_ && !main_reaped_) {
                main_reaped_ = true;
                main_now = true;
                main_status = status;
            }
        }
        if (main_now) {
            limits_ |= group_limits_passed();
            ReplyMessage reply = reply_of(Reply::ended, main_status, limits_);
            reply.left = processes_besides_first(proc_, reply.left_command);
            send_message(plan_.socket, reply);
        }
    }

    // What the kernel refused or stopped since the run started, where a control group holds
    // the limits.
    std::uint32_t group_limits_passed() const {
        const GroupCounts now = group_counts(plan_);
        return (now.memory > at_start_.memory ? memory_bit : 0U) |
               (now.processes > at_start_.processes ? processes_bit : 0U);
    }

    void look() {
        std::uint32_t passed = group_limits_passed();
        if (plan_.memory_events < 0) {
            const Usage usage = namespace_usage(proc_);
            if (usage.tasks > plan_.processes) {
                passed |= processes_bit;
            }
            if (usage.bytes > plan_.memory_bytes) {
                passed |= memory_bit;
            }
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
        } else if (kind == Request::look) {
            send_activity();
        } else {
            stop();
        }
    }

    // What every process in the namespace but the keeper is doing, and the processor time of
    // the run's processes, those the keeper has reaped included.
    void send_activity() const {
        Activity activity;
        activity.known = true;
        each_entry(proc_, [&](const char* name) {
            if (is_process_number(name) && std::strcmp(name, "1") != 0) {
                add_process_activity(proc_, name, input_, activity);
            }
        });
        activity.processor += reaped_children_time(proc_, "1") - reaped_at_start_;
        ReplyMessage reply;
        reply.kind = Reply::activity;
        reply.activity = (activity.known ? known_bit : 0U) | (activity.busy ? busy_bit : 0U) |
                         (activity.reading ? reading_bit : 0U) | (activity.timed ? timed_bit : 0U);
        reply.processor_microseconds = activity.processor.count();
        reply.runs = activity.runs;
        reply.reading_runs = activity.reading_runs;
        while (send(plan_.socket, &reply, sizeof reply, MSG_NOSIGNAL) < 0 && errno == EINTR) {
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
        struct stat input {};
        input_ = streams[0] >= 0 && fstat(streams[0], &input) == 0
                     ? FileIdentity{input.st_dev, input.st_ino}
                     : FileIdentity{};
        at_start_ = group_counts(plan_);
        reaped_at_start_ = reaped_children_time(proc_, "1");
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
        const int home = open(home_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
            umount2(home_folder, MNT_DETACH);
            mount_home(plan_);
        }
    }

    KeeperPlan& plan_;
    int proc_;
    int children_;
    pid_t main_ = -1;
    bool running_ = false;
    bool main_reaped_ = false;
    std::uint32_t limits_ = 0;
    GroupCounts at_start_;
    FileIdentity input_;  // the run's standard input, as the system knows it
    std::chrono::microseconds reaped_at_start_{0};
};

bool mount_attributes(const char* path, std::uint64_t attributes) {
    MountAttributes change;
    change.set = attributes;
    return syscall(SYS_mount_setattr, AT_FDCWD, path, at_recursive, &change, sizeof change) == 0;
}

bool take_step(const KeeperPlan& plan, const MountStep& step) {
    const char* path = step.path.c_str();
    const char* source = step.source.c_str();
    constexpr unsigned long hidden_flags = MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC;
    switch (step.kind) {
        case MountStep::Kind::folder:
            return mkdir(path, S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) == 0 ||
                   errno == EEXIST;
        case MountStep::Kind::file: {
            const int file = open(path, O_CREAT | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
            return file >= 0 && close(file) == 0;
        }
        case MountStep::Kind::link:
            return symlink(source, path) == 0 || errno == EEXIST;
        case MountStep::Kind::bind:
            return mount(source, path, nullptr, MS_BIND | MS_REC, nullptr) == 0;
        case MountStep::Kind::attach:
            return step.tree < plan.trees.size() &&
                   syscall(SYS_move_mount, plan.trees[step.tree], "", AT_FDCWD, path,
                           move_mount_from_empty_path) == 0 &&
                   close(plan.trees[step.tree]) == 0;
        case MountStep::Kind::bind_writable:
            return mount(source, path, nullptr, MS_BIND, nullptr) == 0 &&
                   mount_attributes(path, mount_attribute_no_setuid | mount_attribute_no_devices);
        case MountStep::Kind::detach:
            // A tree the checker copied before the root was made holds only its empty folder.
            return umount2(path, MNT_DETACH) == 0 || errno == EINVAL;
        case MountStep::Kind::read_only:
            return mount_attributes(path, mount_attribute_read_only | mount_attribute_no_setuid |
                                              mount_attribute_no_devices);
        case MountStep::Kind::device:
            return mount(source, path, nullptr, MS_BIND, nullptr) == 0;
        case MountStep::Kind::hide_folder:
            return mount("tmpfs", path, "tmpfs", hidden_flags, "size=4k,mode=0555") == 0;
        case MountStep::Kind::hide_file:
            return mount(source, path, nullptr, MS_BIND, nullptr) == 0 &&
                   mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | hidden_flags, nullptr) == 0;
        case MountStep::Kind::proc:
            // Processes the program may not look into are not listed: the keeper's command line
            // is the checker's, with every classmate's on it.
            return mount("proc", path, "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") ==
                       0 &&
                   mount(source, source, nullptr, MS_BIND, nullptr) == 0 &&
                   mount(nullptr, source, nullptr,
                         MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                         nullptr) == 0;
        case MountStep::Kind::terminals:
            return mount("devpts", path, "devpts", MS_NOSUID | MS_NOEXEC,
                         "newinstance,ptmxmode=0666,mode=0620") == 0;
    }
    return false;
}

// The sandbox's own root: a memory file system holding only the folders a program may see,
// read-only, its own /dev and /proc, and the home. The caller's root is let go of entirely.
void make_root(const KeeperPlan& plan) {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        unavailable(plan.socket, "making the mounts private");
    }
    if (mount("tmpfs", plan.root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") !=
        0) {
        unavailable(plan.socket, "making the sandbox's root");
    }
    for (const MountStep& step : plan.steps) {
        if (!take_step(plan, step)) {
            std::array<char, 80> what{};
            const bool named = std::snprintf(what.data(), what.size(), "showing %s",
                                             step.path.c_str() + plan.root.size()) > 0;
            unavailable(plan.socket, named ? what.data() : "showing a folder");
        }
    }
    if (chdir(plan.root.c_str()) != 0 || syscall(SYS_pivot_root, ".", ".") != 0 ||
        umount2(".", MNT_DETACH) != 0) {
        unavailable(plan.socket, "entering the sandbox's root");
    }
    if (chdir(plan.working_folder.c_str()) != 0 && chdir("/") != 0) {
        unavailable(plan.socket, "entering the working folder");
    }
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

// Process 1 of the new PID namespace.
[[noreturn]] void keep(KeeperPlan& plan) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // No program may look into the keeper, nor open its socket through /proc.
    prctl(PR_SET_DUMPABLE, 0);
    make_root(plan);
    if (!mount_home(plan)) {
        unavailable(plan.socket, "mounting the programs' home");
    }
    plan.write_rules = make_write_rules(plan.writable);
    if (plan.write_rules == -2) {
        unavailable(plan.socket, "making the rules for writing");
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
    const rlimit descriptors{most_descriptors, most_descriptors};
    if (setrlimit(RLIMIT_NPROC, &processes) != 0 || setrlimit(RLIMIT_FSIZE, &file_size) != 0 ||
        setrlimit(RLIMIT_CORE, &no_core) != 0 || setrlimit(RLIMIT_NOFILE, &descriptors) != 0) {
        unavailable(plan.socket, "setting the limits");
    }
    // A session keyring of the job's own: none of the caller's keys can be reached.
    if (syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0) {
        unavailable(plan.socket, "making a keyring");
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
    if (!refuse_what_no_program_needs(plan.socket_pairs)) {
        unavailable(plan.socket, "refusing what no program needs");
    }
    send_reply(plan.socket, Reply::ready);
    Keeper(plan, proc, children).serve();
}

// The relay: makes the namespaces, then forks the keeper into them and waits. Killed with the
// checker's thread that made it, and the keeper with it.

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
