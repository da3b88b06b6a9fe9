// Programs that misbehave in every way a run can: each is stopped, reported for what it did, and
// leaves nothing behind. Whether it was stopped is read from what the run saw (a flag set only
// when the checker stopped it), never from how long the test took: a busy machine stretches that.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "checker/judging/judgement.hpp"
#include "checker/running/session_run.hpp"

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds timeout{1000};
const std::string typical = "a\nf 2\na t 1\nc\n5\n\n";

// Far above the timeout, as in use, but short enough for a test.
constexpr milliseconds idle_limit{4000};

RunReport run_shell(const std::string& script, const std::string& input = typical) {
    Leftovers leftovers;
    const auto host = make_plain_host(leftovers);
    RunLimits limits;
    limits.timeout = timeout;
    limits.least_idle = idle_limit;
    limits.expected_size = 2;  // as if the shop wrote "x\n"
    return run_with_input({"/bin/sh", "-c", script}, input, limits, *host);
}

// A hang is told by what the program does once it has read its input: it uses the processor,
// or sleeps with nothing left to wake it, or, its work done, sleeps on a clock, however often
// it wakes; before its work is done, a sleep on a clock is a hang only at the far idle bound.
struct Hang {
    const char* name;
    const char* script;
    HangKind kind;
    const char* words;
};

class Hangs : public testing::TestWithParam<Hang> {};

TEST_P(Hangs, AreStoppedAndToldApart) {
    const Hang& hang = GetParam();
    const RunReport run = run_shell(hang.script);
    EXPECT_TRUE(run.timed_out);
#if defined(__linux__)
    EXPECT_EQ(run.hang, hang.kind);
    RunLimits limits = with_timeout(timeout);
    limits.least_idle = idle_limit;
    const Judgement judgement = judge(typical, run, DetailsMode::detect, limits);
    EXPECT_FALSE(judgement.agrees);
    ASSERT_FALSE(judgement.problems.empty());
    EXPECT_NE(judgement.problems.front().find(hang.words), std::string::npos)
        << judgement.problems.front();
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Hangs,
    testing::Values(Hang{"looping", "cat >/dev/null; while :; do :; done", HangKind::loops,
                         "used 1 s of processor time"},
                    Hang{"asleep_on_a_pipe",
                         "cat >/dev/null; d=$(mktemp -d); mkfifo \"$d/f\"; exec 3<>\"$d/f\"; "
                         "rm -r \"$d\"; read x <&3",
                         HangKind::asleep, "asleep for 1 s with nothing left to wake it"},
                    Hang{"sleeping_once_its_work_is_done", "cat >/dev/null; echo x; exec sleep 30",
                         HangKind::sleeps, "It sleeps after its input ended"},
                    Hang{"dripping_output", "cat >/dev/null; while :; do echo .; sleep 0.2; done",
                         HangKind::sleeps, "writing a little now and then"},
                    Hang{"sleeping_before_its_work_is_done", "cat >/dev/null; exec sleep 30",
                         HangKind::idle, "It is still running 4 s after its input ended, idle"}),
    [](const testing::TestParamInfo<Hang>& hang) { return std::string(hang.param.name); });

TEST(Limits, AProgramThatNeverReadsALongInputIsStopped) {
    const RunReport run = run_shell("sleep 30", std::string(std::size_t{1} << 20, '\n'));
    EXPECT_TRUE(run.stopped_reading);
    EXPECT_LT(run.input_taken, run.input_size);
}

TEST(Limits, AProgramThatFloodsIsStoppedAtTheCap) {
    const RunReport run = run_shell("yes");
    EXPECT_TRUE(run.output_capped);
    EXPECT_GT(run.out.size(), std::size_t{1} << 20);
    EXPECT_LT(run.out.size(), std::size_t{3} << 20);
}

// The checker holds a reading end of the input pipe of its own: a program that closes its input
// does not end the checker with SIGPIPE, and is told from one that ends before reading it all.
TEST(Limits, AProgramThatClosesItsInputIsStoppedAsOneThatStoppedReading) {
    const RunReport closing =
        run_shell("exec 0<&-; sleep 30", std::string(std::size_t{1} << 20, 'x'));
    EXPECT_TRUE(closing.stopped_reading);
    EXPECT_FALSE(closing.input_refused);

    const RunReport ending =
        run_shell("head -c 10 >/dev/null", std::string(std::size_t{1} << 20, 'x'));
    EXPECT_FALSE(ending.stopped_reading);
    EXPECT_TRUE(ending.input_refused);
    EXPECT_LT(ending.input_taken, ending.input_size);
}

TEST(Limits, CrashesExitStatusesAndStandardErrorAreReported) {
    const RunReport crash = run_shell("kill -SEGV $$");
    ASSERT_TRUE(crash.end.signal);
    EXPECT_EQ(*crash.end.signal, SIGSEGV);
    const Judgement crashed = judge(typical, crash, DetailsMode::detect, timeout);
    EXPECT_NE(crashed.problems.front().find("signal 11"), std::string::npos);

    const RunReport failing = run_shell("cat >/dev/null; exit 3");
    EXPECT_EQ(failing.end.exit_status, 3);

    const RunReport noisy = run_shell("cat >/dev/null; echo oops >&2");
    EXPECT_EQ(noisy.err, "oops\n");
    EXPECT_EQ(noisy.end.exit_status, 0);
    const Judgement judged = judge(typical, noisy, DetailsMode::detect, timeout);
    EXPECT_NE(judged.problems.front().find("standard error, ending \"oops\""), std::string::npos);

    // A traceback's last lines tell what went wrong, not its first.
    const RunReport traceback = run_shell(
        "cat >/dev/null; printf 'Traceback (most recent call last):\\n  File \"shop.py\", line "
        "9\\nValueError: bad amount\\n' >&2; exit 1");
    const Judgement raised = judge(typical, traceback, DetailsMode::detect, timeout);
    const bool shown =
        std::any_of(raised.problems.begin(), raised.problems.end(), [](const std::string& problem) {
            return problem.find("ValueError: bad amount") != std::string::npos;
        });
    EXPECT_TRUE(shown);
    EXPECT_NE(raised.hint.find("a Python traceback, whose last line is \"ValueError: bad "
                               "amount\""),
              std::string::npos)
        << raised.hint;
}

TEST(Limits, BinaryOutputIsShownVisibly) {
    const RunReport run = run_shell("cat >/dev/null; printf '\\001\\377\\033[0m'");
    EXPECT_EQ(run.out, "\x01\xff\x1b[0m");
    const Judgement judgement = judge(typical, run, DetailsMode::detect, timeout);
    ASSERT_TRUE(judgement.difference);
    EXPECT_EQ(visible(judgement.difference->actual_line), "\"\\x01\\xff\\x1b[0m\"");
}

#if defined(__linux__)
// Whether the process ends, waited for on its own handle: it sleeps far longer than the test
// may take, so it ends only if it was stopped, and a process left running shows as this test
// running into its timeout.
bool ends(pid_t pid) {
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0) {
        return errno == ESRCH;  // already gone
    }
    pollfd ended{handle, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&ended, 1, -1)) < 0 && errno == EINTR) {
    }
    close(handle);
    return ready == 1;
}

TEST(Limits, ChildrenThatLingerAreStopped) {
    char pid_file[] = "/tmp/purrvale-check-child-XXXXXX";
    const int file = mkstemp(pid_file);
    ASSERT_GE(file, 0);
    close(file);
    const RunReport run =
        run_shell(std::string("cat >/dev/null; sleep 100000 & echo $! >") + pid_file);
    EXPECT_TRUE(run.left_processes);
    EXPECT_EQ(run.end.exit_status, 0);
    std::ifstream saved(pid_file);
    pid_t child = 0;
    saved >> child;
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ends(child));
    std::remove(pid_file);
}
#endif

TEST(Limits, AProgramThatDoesNotExistCannotBeStarted) {
    Leftovers leftovers;
    EXPECT_THROW(run_with_input({"/nonexistent/shop"}, typical, {}, *make_plain_host(leftovers)),
                 StartError);
    EXPECT_THROW(run_with_input({"/nonexistent/shop"}, typical, {}, *make_sandbox({}, leftovers)),
                 StartError);
}

}  // namespace
}  // namespace purrvale::check
