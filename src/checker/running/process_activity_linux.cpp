#include "checker/running/process_activity_linux.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/util/folder_entries_linux.hpp"

namespace purrvale::check {
namespace {

using std::chrono::microseconds;

constexpr std::size_t path_size = 64;

// Reads a small file of /proc, relative to `folder`, as text; false where it cannot be read.
template <std::size_t Size>
bool read_text(int folder, const char* path, std::array<char, Size>& text) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    const int file = openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const ssize_t size = read(file, text.data(), text.size() - 1);
    close(file);
    if (size <= 0) {
        return false;
    }
    text[static_cast<std::size_t>(size)] = '\0';
    return true;
}

bool joined(std::array<char, path_size>& path, const char* first, const char* second,
            const char* third = "") {
    if (std::strlen(first) + std::strlen(second) + std::strlen(third) + 1 > path.size()) {
        return false;
    }
    char* at = path.data();
    for (const char* part : {first, second, third}) {
        const std::size_t length = std::strlen(part);
        std::memcpy(at, part, length);
        at += length;
    }
    *at = '\0';
    return true;
}

// The fields of a stat line after the name in parentheses, which may hold blanks: the state
// is field 3, the processor times fields 14 to 17.
struct StatFields {
    char state = '?';
    std::array<unsigned long long, 4> times{};  // user, system, reaped children's user, system
};

bool parse_stat(const char* text, StatFields& fields) {
    const char* at = std::strrchr(text, ')');
    if (at == nullptr || at[1] != ' ') {
        return false;
    }
    fields.state = at[2];
    // After the n-th blank from the parenthesis comes field n + 2.
    for (int number = 3; number <= 17 && at != nullptr; ++number) {
        at = std::strchr(at + 1, ' ');
        if (at != nullptr && number >= 14) {
            fields.times.at(static_cast<std::size_t>(number - 14)) =
                std::strtoull(at + 1, nullptr, 10);
        }
    }
    return at != nullptr;
}

microseconds ticks_to_time(unsigned long long ticks) {
    const long per_second = sysconf(_SC_CLK_TCK);  // no static: the keeper takes no lock
    constexpr long long micro = 1000000;
    return microseconds{static_cast<long long>(ticks) * micro /
                        (per_second > 0 ? per_second : 100)};
}

// For the calls that wait on descriptors, the argument that holds the time limit, and whether
// it is a count of milliseconds (negative for none) or a pointer (none when null).
struct TimedCall {
    long number;
    int argument;
    bool milliseconds;
};

constexpr std::array read_calls{
    SYS_read, SYS_readv, SYS_pread64, SYS_preadv, SYS_preadv2, SYS_recvfrom, SYS_recvmsg,
};
// Calls whose wait has a time limit where a pointer argument is not null: a futex that waits (a
// thread library's timed wait on a condition, as the JVM's timers are), waiting for signals, and
// the newest epoll wait.
#if !defined(SYS_futex_waitv)
#define SYS_futex_waitv 449
#endif
#if !defined(SYS_epoll_pwait2)
#define SYS_epoll_pwait2 441
#endif
struct PointerLimit {
    long number;
    int argument;
};
constexpr std::array pointer_limits{
    PointerLimit{SYS_futex, 3},
    PointerLimit{SYS_futex_waitv, 3},
    PointerLimit{SYS_rt_sigtimedwait, 2},
    PointerLimit{SYS_epoll_pwait2, 3},
};
// The futex operations that wait; the others (wake, requeue) return at once.
constexpr unsigned long futex_command_mask = 0x7f;
constexpr std::array<unsigned long, 5> futex_waits{0, 6, 9, 11, 13};
constexpr std::array descriptor_waits {
#if defined(SYS_poll)
    TimedCall{SYS_poll, 2, true},
#endif
#if defined(SYS_select)
        TimedCall{SYS_select, 4, false},
#endif
#if defined(SYS_epoll_wait)
        TimedCall{SYS_epoll_wait, 3, true},
#endif
        TimedCall{SYS_ppoll, 2, false}, TimedCall{SYS_pselect6, 4, false},
        TimedCall{SYS_epoll_pwait, 3, true},
};
constexpr std::array sleep_calls {
#if defined(SYS_nanosleep)
    SYS_nanosleep,
#endif
        SYS_clock_nanosleep,
};

template <typename List, typename Value>
bool holds(const List& list, Value value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

ThreadWait thread_wait(const char* syscall_text) {
    ThreadWait wait;
    char* at = nullptr;
    const long number = std::strtol(syscall_text, &at, 10);
    std::array<unsigned long long, 6> arguments{};
    std::generate(arguments.begin(), arguments.end(), [&at] { return std::strtoull(at, &at, 16); });
    if (holds(read_calls, number)) {
        wait.reading = true;
        wait.reads = static_cast<long>(arguments[0]);
    } else if (holds(sleep_calls, number)) {
        wait.timed = true;
    }
    for (const TimedCall& call : descriptor_waits) {
        if (call.number == number) {
            const auto limit = arguments.at(static_cast<std::size_t>(call.argument));
            const bool none = call.milliseconds ? static_cast<int>(limit) < 0 : limit == 0;
            (none ? wait.reading : wait.timed) = true;
        }
    }
    const bool waiting_futex =
        number != SYS_futex || holds(futex_waits, arguments[1] & futex_command_mask);
    for (const PointerLimit& call : pointer_limits) {
        if (call.number == number && waiting_futex &&
            arguments.at(static_cast<std::size_t>(call.argument)) != 0) {
            wait.timed = true;
        }
    }
    return wait;
}

namespace {

// Whether a thread listed a moment ago is still there, and not ended: its state is neither
// zombie nor dead.
bool thread_still_there(int tasks, const char* thread) {
    std::array<char, path_size> path{};
    std::array<char, 1024> text{};
    StatFields fields;
    return joined(path, thread, "/stat") && read_text(tasks, path.data(), text) &&
           parse_stat(text.data(), fields) && fields.state != 'Z' && fields.state != 'X' &&
           fields.state != 'x';
}

}  // namespace

// `number` in decimal digits, as the names of /proc have it.
bool decimal(long number, std::array<char, path_size>& text) {
    std::array<char, path_size> reversed{};
    std::size_t length = 0;
    do {
        reversed.at(length++) = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && length + 1 < reversed.size());
    if (number > 0) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        text.at(i) = reversed.at(length - 1 - i);
    }
    text.at(length) = '\0';
    return true;
}

// Whether descriptor `fd` of process `pid` is the file `input`.
bool is_input(int proc, const char* pid, long fd, const FileIdentity& input) {
    std::array<char, path_size> number{};
    std::array<char, path_size> path{};
    if (!input.known() || fd < 0 || !decimal(fd, number) ||
        !joined(path, pid, "/fd/", number.data())) {
        return !input.known();  // where the input is not known, any read is taken for it
    }
    struct stat status {};
    return fstatat(proc, path.data(), &status, 0) == 0 && status.st_dev == input.device &&
           status.st_ino == input.inode;
}

void add_process_activity(int proc, const char* pid, const FileIdentity& input,
                          Activity& activity) {
    std::array<char, path_size> path{};
    std::array<char, 1024> text{};
    StatFields process;
    if (!joined(path, pid, "/stat") || !read_text(proc, path.data(), text) ||
        !parse_stat(text.data(), process)) {
        return;  // it has gone
    }
    for (const unsigned long long time : process.times) {
        activity.processor += ticks_to_time(time);
    }
    if (!joined(path, pid, "/task")) {
        return;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    const int tasks = openat(proc, path.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) {
        return;
    }
    each_entry(tasks, [&](const char* thread) {
        StatFields fields;
        std::array<char, path_size> thread_path{};
        if (!is_process_number(thread) || !joined(thread_path, thread, "/stat") ||
            !read_text(tasks, thread_path.data(), text) || !parse_stat(text.data(), fields)) {
            return;
        }
        // Time on the processor, time waiting for it, and how often it was given it.
        std::array<char, 128> schedule{};
        std::uint64_t runs = 0;
        if (joined(thread_path, thread, "/schedstat") &&
            read_text(tasks, thread_path.data(), schedule)) {
            char* at = schedule.data();
            static_cast<void>(std::strtoull(at, &at, 10));
            static_cast<void>(std::strtoull(at, &at, 10));
            runs = std::strtoull(at, nullptr, 10);
        }
        activity.runs += runs;
        switch (fields.state) {
            case 'Z':
            case 'X':
            case 'x':
                return;
            case 'S':
            case 'T':
            case 't':
            case 'I':
            case 'P':
                break;
            default:  // running, waiting for the processor or a disk, waking
                activity.busy = true;
                return;
        }
        std::array<char, 256> call{};
        if (!joined(thread_path, thread, "/syscall") ||
            !read_text(tasks, thread_path.data(), call)) {
            // A thread that ended since it was listed tells nothing: only one that is still
            // there, and hidden, leaves the activity unknown.
            if (thread_still_there(tasks, thread)) {
                activity.known = false;
            }
            return;
        }
        if (std::strncmp(call.data(), "running", 7) == 0 || call[0] == '-') {
            activity.busy = true;  // woken meanwhile, or held outside a system call
            return;
        }
        ThreadWait wait = thread_wait(call.data());
        if (wait.reads >= 0 && !is_input(proc, pid, wait.reads, input)) {
            wait.reading = false;  // it waits for something of its own, not for input
        }
        activity.reading_runs += wait.reading ? runs : 0;
        activity.reading = activity.reading || wait.reading;
        activity.timed = activity.timed || wait.timed;
    });
    close(tasks);
}

void process_command(int proc, const char* pid, std::array<char, command_size>& command) {
    command.fill('\0');
    std::array<char, path_size> path{};
    if (joined(path, pid, "/cmdline") && read_text(proc, path.data(), command) &&
        command[0] != '\0') {
        return;  // the first word ends at its NUL
    }
    std::array<char, 1024> text{};
    if (!joined(path, pid, "/stat") || !read_text(proc, path.data(), text)) {
        command.fill('\0');
        return;
    }
    // The name stands in parentheses, and may itself hold them.
    const char* open = std::strchr(text.data(), '(');
    const char* close = std::strrchr(text.data(), ')');
    if (open == nullptr || close == nullptr || close <= open) {
        return;
    }
    const auto length = std::min(static_cast<std::size_t>(close - open - 1), command.size() - 1);
    std::memcpy(command.data(), open + 1, length);
    command.at(length) = '\0';
}

unsigned processes_besides_first(int proc, std::array<char, command_size>& command) {
    unsigned count = 0;
    command.fill('\0');
    each_entry(proc, [&](const char* name) {
        if (!is_process_number(name) || std::strcmp(name, "1") == 0) {
            return;
        }
        std::array<char, command_size> found{};
        process_command(proc, name, found);
        if (found[0] == '\0') {
            return;  // gone since it was listed
        }
        if (count++ == 0) {
            command = found;
        }
    });
    return count;
}

microseconds reaped_children_time(int proc, const char* pid) {
    std::array<char, path_size> path{};
    std::array<char, 1024> text{};
    StatFields fields;
    if (!joined(path, pid, "/stat") || !read_text(proc, path.data(), text) ||
        !parse_stat(text.data(), fields)) {
        return microseconds{0};
    }
    return ticks_to_time(fields.times[2]) + ticks_to_time(fields.times[3]);
}

Activity process_tree_activity(pid_t root, const FileIdentity& input) {
    // A tree this large is not a program's: its limit is not the checker's to find.
    constexpr std::size_t most_processes = 4096;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return {};
    }
    Activity activity;
    activity.known = true;
    std::vector<std::string> pending{std::to_string(root)};
    for (std::size_t seen = 0; !pending.empty() && seen < most_processes; ++seen) {
        const std::string pid = std::move(pending.back());
        pending.pop_back();
        add_process_activity(proc, pid.c_str(), input, activity);
        const std::string tasks_path = pid + "/task";
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
        const int tasks = openat(proc, tasks_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (tasks < 0) {
            continue;
        }
        each_entry(tasks, [&](const char* thread) {
            std::array<char, 4096> children{};
            if (!read_text(tasks, (std::string(thread) + "/children").c_str(), children)) {
                return;
            }
            char* at = children.data();
            for (long child = std::strtol(at, &at, 10); child > 0;
                 child = std::strtol(at, &at, 10)) {
                pending.push_back(std::to_string(child));
            }
        });
        close(tasks);
    }
    close(proc);
    return activity;
}

}  // namespace purrvale::check
