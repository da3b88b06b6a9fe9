// What a thread asleep in a system call waits for, as /proc shows it: the verdict on a run that
// waits rests on this, so each kind of call is read as the kernel writes it, its time limit in
// the argument where the call has it.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <string>
#include <vector>

#include "checker/running/process_activity_linux.hpp"

namespace purrvale::check {
namespace {

// A /proc/.../syscall line: the call, then its six arguments, the stack and the program counter.
std::string line_of(long call, std::vector<const char*> arguments) {
    std::string line = std::to_string(call);
    arguments.resize(6, "0x0");
    for (const char* argument : arguments) {
        line += std::string(" ") + argument;
    }
    return line + " 0x7ffc4a8 0x7f3a1c2\n";
}

struct WaitCase {
    const char* what;
    std::string line;
    bool reading;
    bool timed;
    long reads;
};

TEST(ThreadWait, IsReadFromTheCallAndItsTimeLimit) {
    const std::vector<WaitCase> cases {
        {"a read of descriptor 0", line_of(SYS_read, {"0x0", "0x55d0", "0x1000"}), true, false, 0},
            {"a read of descriptor 7", line_of(SYS_read, {"0x7", "0x55d0", "0x1000"}), true, false,
             7},
#if defined(SYS_poll)
            {"poll with no limit", line_of(SYS_poll, {"0x7ffc", "0x1", "0xffffffff"}), true, false,
             -1},
            {"poll for 1 s", line_of(SYS_poll, {"0x7ffc", "0x1", "0x3e8"}), false, true, -1},
            {"poll for nothing", line_of(SYS_poll, {"0x7ffc", "0x1", "0x0"}), false, true, -1},
#endif
            {"ppoll with no limit", line_of(SYS_ppoll, {"0x7ffc", "0x1", "0x0"}), true, false, -1},
            {"ppoll with a limit", line_of(SYS_ppoll, {"0x7ffc", "0x1", "0x7ffd"}), false, true,
             -1},
            {"pselect with no limit", line_of(SYS_pselect6, {"0x1", "0x7ffc", "0x0", "0x0", "0x0"}),
             true, false, -1},
            {"pselect with a limit",
             line_of(SYS_pselect6, {"0x1", "0x7ffc", "0x0", "0x0", "0x7ffd"}), false, true, -1},
            {"epoll with no limit",
             line_of(SYS_epoll_pwait, {"0x3", "0x7ffc", "0x10", "0xffffffff"}), true, false, -1},
            {"epoll for 10 ms", line_of(SYS_epoll_pwait, {"0x3", "0x7ffc", "0x10", "0xa"}), false,
             true, -1},
            {"a sleep", line_of(SYS_clock_nanosleep, {"0x1", "0x0", "0x7ffc"}), false, true, -1},
            {"a futex wait with no limit", line_of(SYS_futex, {"0x55d0", "0x80", "0x2", "0x0"}),
             false, false, -1},
            {"a futex wait with a limit", line_of(SYS_futex, {"0x55d0", "0x89", "0x2", "0x7ffc"}),
             false, true, -1},
            {"a futex wake", line_of(SYS_futex, {"0x55d0", "0x81", "0x1", "0x7ffc"}), false, false,
             -1},
            {"a wait for a child", line_of(SYS_wait4, {"0xffffffff", "0x7ffc", "0x0", "0x0"}),
             false, false, -1},
    };
    for (const WaitCase& c : cases) {
        const ThreadWait wait = thread_wait(c.line.c_str());
        EXPECT_EQ(wait.reading, c.reading) << c.what;
        EXPECT_EQ(wait.timed, c.timed) << c.what;
        EXPECT_EQ(wait.reads, c.reads) << c.what;
    }
}

}  // namespace
}  // namespace purrvale::check
