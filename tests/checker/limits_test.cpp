// Programs that misbehave in every way a run can: each is reported for what it did, within its
// timeout and a second, and leaves nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

struct Timed {
    RunReport run;
    milliseconds took{};
};

// Far above the timeout, as in use, but short enough for a test.
constexpr milliseconds wall{4000};

Timed run_shell(const std::string& script, const std::string& input = typical) {
    Leftovers leftovers;
    const auto host = make_plain_host(leftovers);
    RunLimits limits;
    limits.timeout = timeout;
    limits.least_idle = wall;
    limits.expected_size = 2;  // as if the shop wrote "x\n"
    const auto start = Clock::now();
    Timed timed;
    timed.run = run_with_input({"/bin/sh", "-c", script}, input, limits, *host);
    timed.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    return timed;
}

// Stopped, not left to hang: a bound far above what the limits take, since a busy machine
// stretches the processor time a looping program needs.
void expect_prompt(const Timed& timed) {
    EXPECT_LT(timed.took, 3 * wall) << timed.took.count() << " ms";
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
    const Timed timed = run_shell(hang.script);
    expect_prompt(timed);
    EXPECT_TRUE(timed.run.timed_out);
#if defined(__linux__)
    EXPECT_EQ(timed.run.hang, hang.kind);
    RunLimits limits = with_timeout(timeout);
    limits.least_idle = wall;
    const Judgement judgement = judge(typical, timed.run, DetailsMode::detect, limits);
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
    const Timed timed = run_shell("sleep 30", std::string(std::size_t{1} << 20, '\n'));
    expect_prompt(timed);
    EXPECT_TRUE(timed.run.stopped_reading);
    EXPECT_LT(timed.run.input_taken, timed.run.input_size);
}

TEST(Limits, AProgramThatFloodsIsStoppedAtTheCap) {
    const Timed timed = run_shell("yes");
    expect_prompt(timed);
    EXPECT_TRUE(timed.run.output_capped);
    EXPECT_GT(timed.run.out.size(), std::size_t{1} << 20);
    EXPECT_LT(timed.run.out.size(), std::size_t{3} << 20);
}

// The checker holds a reading end of the input pipe of its own: a program that closes its input
// does not end the checker with SIGPIPE, and is told from one that ends before reading it all.
TEST(Limits, AProgramThatClosesItsInputIsStoppedAsOneThatStoppedReading) {
    const Timed closing = run_shell("exec 0<&-; sleep 30", std::string(std::size_t{1} << 20, 'x'));
    expect_prompt(closing);
    EXPECT_TRUE(closing.run.stopped_reading);
    EXPECT_FALSE(closing.run.input_refused);

    const Timed ending = run_shell("head -c 10 >/dev/null", std::string(std::size_t{1} << 20, 'x'));
    expect_prompt(ending);
    EXPECT_FALSE(ending.run.stopped_reading);
    EXPECT_TRUE(ending.run.input_refused);
    EXPECT_LT(ending.run.input_taken, ending.run.input_size);
}

TEST(Limits, CrashesExitStatusesAndStandardErrorAreReported) {
    const Timed crash = run_shell("kill -SEGV $$");
    ASSERT_TRUE(crash.run.end.signal);
    EXPECT_EQ(*crash.run.end.signal, SIGSEGV);
    const Judgement crashed = judge(typical, crash.run, DetailsMode::detect, timeout);
    EXPECT_NE(crashed.problems.front().find("signal 11"), std::string::npos);

    const Timed failing = run_shell("cat >/dev/null; exit 3");
    EXPECT_EQ(failing.run.end.exit_status, 3);

    const Timed noisy = run_shell("cat >/dev/null; echo oops >&2");
    EXPECT_EQ(noisy.run.err, "oops\n");
    EXPECT_EQ(noisy.run.end.exit_status, 0);
    const Judgement judged = judge(typical, noisy.run, DetailsMode::detect, timeout);
    EXPECT_NE(judged.problems.front().find("standard error, ending \"oops\""), std::string::npos);

    // A traceback's last lines tell what went wrong, not its first.
    const Timed traceback = run_shell(
        "cat >/dev/null; printf 'Traceback (most recent call last):\\n  File \"shop.py\", line "
        "9\\nValueError: bad amount\\n' >&2; exit 1");
    const Judgement raised = judge(typical, traceback.run, DetailsMode::detect, timeout);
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
    const Timed timed = run_shell("cat >/dev/null; printf '\\001\\377\\033[0m'");
    EXPECT_EQ(timed.run.out, "\x01\xff\x1b[0m");
    const Judgement judgement = judge(typical, timed.run, DetailsMode::detect, timeout);
    ASSERT_TRUE(judgement.difference);
    EXPECT_EQ(visible(judgement.difference->actual_line), "\"\\x01\\xff\\x1b[0m\"");
}

#if defined(__linux__)
bool process_alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    std::getline(stat, fields);
    const std::size_t state = fields.rfind(')');
    return stat && state != std::string::npos && fields.size() > state + 2 &&
           fields[state + 2] != 'Z';
}

TEST(Limits, ChildrenThatLingerAreStopped) {
    char pid_file[] = "/tmp/purrvale-check-child-XXXXXX";
    const int file = mkstemp(pid_file);
    ASSERT_GE(file, 0);
    close(file);
    const Timed timed = run_shell(std::string("cat >/dev/null; sleep 30 & echo $! >") + pid_file);
    expect_prompt(timed);
    EXPECT_TRUE(timed.run.left_processes);
    EXPECT_EQ(timed.run.end.exit_status, 0);
    std::ifstream saved(pid_file);
    pid_t child = 0;
    saved >> child;
    ASSERT_GT(child, 0);
    for (int wait = 0; wait < 100 && process_alive(child); ++wait) {
        usleep(10000);
    }
    EXPECT_FALSE(process_alive(child));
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
