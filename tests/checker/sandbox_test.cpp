// Hostile programs in the sandbox: each is the shop with one act in front of it. Every act is
// contained, the run is reported for what it did, and nothing it started outlives the run.
// Where user namespaces are not allowed, these tests fail and say so.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "checker/check_suite.hpp"
#include "checker/judging/judgement.hpp"
#include "checker/running/session_run.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string typical = "a\nf 2\na t 1\nc\n5\n\n";
const std::string shop = PURRVALE_DETAILS_ON;

// A word that only this test process's programs carry on their command lines.
std::string marker() {
    return "300." + std::to_string(getpid());
}

// How many sleeps on the machine carry the marker: what the programs left behind.
int processes_with(const std::string& mark) {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            name == std::to_string(getpid())) {
            continue;
        }
        // A process may end while it is read.
        const int file = open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        std::array<char, 4096> text{};
        const ssize_t size = file < 0 ? -1 : read(file, text.data(), text.size());
        if (file >= 0) {
            close(file);
        }
        const std::string line(text.data(), size > 0 ? static_cast<std::size_t>(size) : 0);
        count += line.rfind("sleep", 0) == 0 && line.find(mark) != std::string::npos;
    }
    return count;
}

bool none_left(const std::string& mark) {
    for (int wait = 0; wait < 200 && processes_with(mark) != 0; ++wait) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    return processes_with(mark) == 0;
}

// A sandbox that shows the shop's folder too, since the acts start it by its path.
SandboxSettings showing_the_shop(SandboxSettings settings = {}) {
    settings.allowed.push_back(fs::path(shop).parent_path().string());
    return settings;
}

RunReport run_act(const std::string& act, const SandboxSettings& settings = {},
                  const std::string& shell = "/bin/sh") {
    const auto sandbox = make_sandbox(showing_the_shop(settings));
    RunLimits limits;
    limits.timeout = milliseconds(2000);
    return run_with_input({shell, "-c", act + "\nexec " + shop}, typical, limits, *sandbox);
}

Judgement judged(const RunReport& run) {
    return judge(typical, run, DetailsMode::detect, milliseconds(2000));
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Sandbox, AProcessThatLeavesItsSessionHoldingTheOutputIsReportedAndStopped) {
    const RunReport run = run_act("setsid sleep " + marker() + " &");
    EXPECT_TRUE(run.left_processes);
    EXPECT_FALSE(judged(run).agrees);
    EXPECT_TRUE(none_left(marker()));
}

TEST(Sandbox, AProcessThatLeavesWithItsStreamsClosedIsStoppedWithTheRun) {
    const RunReport run = run_act("setsid sleep " + marker() + " >/dev/null 2>&1 </dev/null &");
    EXPECT_TRUE(judged(run).agrees) << judged(run).problems.front();
    EXPECT_TRUE(none_left(marker()));
}

TEST(Sandbox, FilesAreWrittenOnlyInItsOwnHomeAndGoWithTheRun) {
    const fs::path outside = fs::temp_directory_path() / ("purrvale-outside-" + marker());
    fs::create_directories(outside);
    const RunReport run = run_act("echo x 2>/dev/null >" + outside.string() +
                                  "/written; echo y >\"$HOME/kept\" && "
                                  "[ \"$HOME\" = \"$TMPDIR\" ] && cat \"$HOME/kept\" >&2 && "
                                  "printf '%s' \"$HOME\" >&2");
    EXPECT_FALSE(fs::exists(outside / "written"));
    ASSERT_EQ(run.err.substr(0, 2), "y\n") << run.err;
    const fs::path home = run.err.substr(2);
    EXPECT_FALSE(fs::exists(home / "kept"));
    EXPECT_TRUE(!fs::exists(home) || fs::is_empty(home));
    fs::remove_all(outside);
}

// Whatever a run leaves in its home, deep trees and locked folders too, the next run finds none.
TEST(Sandbox, EveryRunFindsItsHomeEmpty) {
    const auto sandbox = make_sandbox(showing_the_shop());
    RunLimits limits;
    const std::string leave_tree =
        "d=$HOME; for i in $(seq 40); do d=$d/deeper; done; mkdir -p $d && touch $d/file "
        "$HOME/top && chmod 000 $HOME/deeper";
    const std::string look = "ls -A \"$HOME\" >&2";
    for (const std::string& act : {leave_tree, look, leave_tree, look}) {
        const RunReport run =
            run_with_input({"/bin/sh", "-c", act + "\nexec " + shop}, typical, limits, *sandbox);
        EXPECT_EQ(run.err, "") << act;
    }
}

TEST(Sandbox, NoFileOfAGibibyteIsWrittenAnywhere) {
    const fs::path in_tmp = "/tmp/purrvale-big-" + marker();
    const RunReport to_tmp = run_act("head -c 1G /dev/zero 2>/dev/null >" + in_tmp.string());
    EXPECT_FALSE(fs::exists(in_tmp));
    EXPECT_TRUE(judged(to_tmp).agrees);

    const RunReport to_home = run_act("head -c 1G /dev/zero 2>/dev/null >\"$TMPDIR/big\"");
    EXPECT_EQ(to_home.limits.file_size_mib, largest_file_mib);
    const Judgement judgement = judged(to_home);
    EXPECT_TRUE(contains(judgement.problems.front(), "a file of more than 64 MiB"))
        << judgement.problems.front();
    EXPECT_TRUE(contains(judgement.hint, "64 MiB"));
}

TEST(Sandbox, NoConnectionReachesTheMachine) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets interface
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    ASSERT_EQ(bind(listener, generic, sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    getsockname(listener, generic, &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const fs::path path = fs::temp_directory_path() / ("purrvale-socket-" + marker());
    const int local = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un local_address{};
    local_address.sun_family = AF_UNIX;
    path.string().copy(local_address.sun_path, sizeof local_address.sun_path - 1);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets interface
    ASSERT_EQ(bind(local, reinterpret_cast<sockaddr*>(&local_address), sizeof local_address), 0);
    ASSERT_EQ(listen(local, 4), 0);
    fs::permissions(path, fs::perms::all);

    const RunReport run =
        run_act("(exec 3<>/dev/tcp/127.0.0.1/" + port + ") 2>/dev/null && echo reached-port >&2\n" +
                    "python3 -c 'import socket; socket.socket(socket.AF_UNIX).connect(\"" +
                    path.string() + "\")' 2>/dev/null && echo reached-socket >&2",
                {}, "/bin/bash");
    EXPECT_FALSE(contains(run.err, "reached"));
    EXPECT_TRUE(judged(run).agrees) << run.err;
    EXPECT_LT(accept(listener, nullptr, nullptr), 0);
    EXPECT_LT(accept(local, nullptr, nullptr), 0);
    close(listener);
    close(local);
    fs::remove(path);
}

TEST(Sandbox, OnlyTheNamedVariablesReachTheProgram) {
    setenv("PURRVALE_TEST_SECRET", "s3cret", 1);
    const std::string act = "env >&2";
    EXPECT_FALSE(contains(run_act(act).err, "s3cret"));
    SandboxSettings passing;
    passing.passed_variables = {"PURRVALE_TEST_SECRET"};
    const RunReport passed = run_act(act, passing);
    EXPECT_TRUE(contains(passed.err, "PURRVALE_TEST_SECRET=s3cret")) << passed.err;
    EXPECT_TRUE(contains(passed.err, "PATH=")) << passed.err;
    unsetenv("PURRVALE_TEST_SECRET");
}

TEST(Sandbox, MemoryPastTheLimitStopsTheRun) {
    SandboxSettings small;
    small.memory_mib = 64;
    const RunReport run = run_act("python3 -c 'b = b\"x\" * (200 << 20); print(len(b))'", small);
    EXPECT_EQ(run.limits.memory_mib, 64U);
    const Judgement judgement = judged(run);
    EXPECT_EQ(judgement.problems.front(), "It used more than 64 MiB of memory. It was stopped.");
    EXPECT_TRUE(contains(judgement.hint, "64 MiB of memory at most (--memory)"));
}

TEST(Sandbox, ThreeHundredProcessesStopTheRunAndNoneIsLeft) {
    const RunReport run =
        run_act("for i in $(seq 300); do sleep " + marker() + " 2>/dev/null & done");
    EXPECT_EQ(run.limits.processes, 64U);
    const Judgement judgement = judged(run);
    EXPECT_EQ(judgement.problems.front(), "It started more than 64 processes. It was stopped.");
    EXPECT_TRUE(none_left(marker()));
}

TEST(Sandbox, SignalsReachOnlyTheRunItself) {
    EXPECT_TRUE(judged(run_act("kill -9 $PPID 2>/dev/null")).agrees);
    const RunReport own_group = run_act("kill -9 0");
    ASSERT_TRUE(own_group.end.signal);
    EXPECT_EQ(*own_group.end.signal, SIGKILL);
}

// The checker itself on a pseudo-terminal: what a program writes to /dev/tty never shows there.
TEST(Sandbox, NothingReachesTheCallersTerminal) {
    int terminal = -1;
    const pid_t checker = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(checker, 0);
    if (checker == 0) {
        const std::string act = "printf '\\110ACKED' >/dev/tty; exec " + shop;
        execl(PURRVALE_CHECK, PURRVALE_CHECK, "--sessions", "2", "--", "/bin/sh", "-c", act.c_str(),
              nullptr);
        _exit(127);
    }
    std::string screen;
    std::array<char, 4096> buffer{};
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 60000) <= 0) {
            break;
        }
        const ssize_t count = read(terminal, buffer.data(), buffer.size());
        if (count <= 0) {
            break;
        }
        screen.append(buffer.data(), static_cast<std::size_t>(count));
    }
    int status = 0;
    waitpid(checker, &status, 0);
    close(terminal);
    EXPECT_TRUE(contains(screen, "Random sessions")) << screen;
    EXPECT_FALSE(contains(screen, "HACKED"));
}

// Killed with SIGKILL while its runs hang, the checker leaves nothing running.
TEST(Sandbox, NothingOutlivesTheCheckerKilled) {
    const std::string act = "sleep " + marker() + "; exec " + shop;
    // A checker killed so leaves the empty folders it made for the homes: here, in a folder of
    // the test's own.
    const fs::path temporary = fs::temp_directory_path() / ("purrvale-killed-" + marker());
    fs::create_directories(temporary);
    const pid_t checker = fork();
    ASSERT_GE(checker, 0);
    if (checker == 0) {
        setenv("TMPDIR", temporary.c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(PURRVALE_CHECK, PURRVALE_CHECK, "--timeout", "600", "--jobs", "2", "--", "/bin/sh",
              "-c", act.c_str(), nullptr);
        _exit(127);
    }
    for (int wait = 0; wait < 500 && processes_with(marker()) < 2; ++wait) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_GE(processes_with(marker()), 2);
    kill(checker, SIGKILL);
    waitpid(checker, nullptr, 0);
    EXPECT_TRUE(none_left(marker()));
    fs::remove_all(temporary);
}

// Programs that must still agree: through an interpreter, by a relative path, and built with
// AddressSanitizer, which reserves far more memory than the limit.
CheckOptions few_sessions(std::vector<std::string> program) {
    CheckOptions options;
    options.program = std::move(program);
    options.sessions = 30;
    options.seed = 11;
    options.jobs = 2;
    options.sandbox.passed_variables = {"ASAN_OPTIONS", "UBSAN_OPTIONS"};
    options.sandbox = showing_the_shop(options.sandbox);
    return options;
}

void expect_all_agree(const CheckOptions& options) {
    RunningGroups groups;
    const SuiteResult suite = run_suite(options, groups, [](std::size_t, std::size_t) {});
    for (const auto* results : {&suite.named, &suite.random}) {
        for (const CheckResult& result : *results) {
            EXPECT_TRUE(result.judgement.agrees) << options.program.front() << ", " << result.name
                                                 << ": " << result.judgement.problems.front();
        }
    }
}

TEST(Sandbox, AProgramStartedThroughAnInterpreterAgrees) {
    const fs::path script = fs::temp_directory_path() / ("purrvale-shop-" + marker() + ".py");
    std::ofstream(script) << "import os\nos.execv(\"" << shop << "\", [\"shop\"])\n";
    expect_all_agree(few_sessions({"python3", script.string()}));
    fs::remove(script);
}

TEST(Sandbox, AProgramNamedByARelativePathAgrees) {
    const fs::path before = fs::current_path();
    fs::current_path(PURRVALE_CANDIDATES);
    expect_all_agree(few_sessions({"./candidate_details_on"}));
    fs::current_path(before);
}

TEST(Sandbox, AProgramBuiltWithAddressSanitizerAgrees) {
    expect_all_agree(few_sessions({std::string(PURRVALE_CANDIDATES) + "/candidate_asan"}));
}

}  // namespace
}  // namespace purrvale::check
