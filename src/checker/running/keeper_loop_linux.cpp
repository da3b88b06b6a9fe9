// The keeper's loop. Process 1 of the sandbox's PID namespace, once its root is made and its
// limits and filter are set, waits on its socket and on its children: it starts a run when the
// checker asks, answers a look with what the run's processes are doing, watches memory and
// processes every few milliseconds where no control group holds them, tells the checker when the
// program's own process has ended and what of its run is still there, and stops and empties the
// namespace when the checker says so. It ends when the checker's socket closes, and the kernel then
// ends everything in its namespace.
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

constexpr int look_interval_ms = 5;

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

}  // namespace

ReplyMessage reply_of(Reply kind, int value, std::uint32_t limits, const char* step) {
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

void send_reply(int socket, Reply kind, int value, std::uint32_t limits, const char* step) {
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

}  // namespace purrvale::check::sandbox
// NOLINTEND(cppcoreguidelines-pro-type-vararg)
