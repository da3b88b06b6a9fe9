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

#include "checker/engine/check_suite.hpp"
#include "checker/judging/judgement.hpp"
#include "checker/running/session_run.hpp"
#include "sandbox_acts.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using namespace sandbox_acts;  // NOLINT(google-build-using-namespace): the acts' helpers

// A run has ended when its last process has: one still there when the program's own has gone
// was left running, whatever it does with the output, and is named by its command.
TEST(Sandbox, AProcessLeftRunningIsNamedAndStoppedWhateverItHolds) {
    // Each waits until the process it leaves has become the sleep, so that it is named so.
    const std::string until_asleep =
        "\nuntil [ \"$(cat /proc/$!/comm 2>/dev/null)\" = sleep ]; do :; done";
    for (const std::string& act :
         {"setsid sleep " + marker() + " &" + until_asleep,
          "setsid sleep " + marker() + " >/dev/null 2>&1 </dev/null &" + until_asleep}) {
        const RunReport run = run_act(act);
        EXPECT_TRUE(run.left_processes) << act;
        EXPECT_EQ(run.left_command, "sleep") << act;
        const Judgement judgement = judged(run);
        EXPECT_FALSE(judgement.agrees) << act;
        EXPECT_TRUE(contains(judgement.problems.front(),
                             "left a process running after it ended "
                             "(\"sleep\")"))
            << judgement.problems.front();
        EXPECT_TRUE(none_left(marker()));
    }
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
    Leftovers leftovers;
    const auto sandbox = make_sandbox(showing_the_shop(), leftovers);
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
        // Told the details, the checker starts both jobs at once, with no run to decide them.
        execl(PURRVALE_CHECK, PURRVALE_CHECK, "--timeout", "600", "--jobs", "2", "--details", "on",
              "--", "/bin/sh", "-c", act.c_str(), nullptr);
        _exit(127);
    }
    for (int wait = 0; wait < 500 && processes_with(marker()) < 2; ++wait) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_GE(processes_with(marker()), 2);
    kill(checker, SIGKILL);
    waitpid(checker, nullptr, 0);
    EXPECT_TRUE(none_left(marker()));
    // Nor any process of the checker's own, such as a sandbox it was making: each carries the
    // checker's command line.
    EXPECT_TRUE(none_left(marker(), ""));
    fs::remove_all(temporary);
}

// Programs that must still agree: through an interpreter, by a relative path, and built with
// AddressSanitizer, which reserves far more memory than the limit. Interpreters take a while to
// start, and several start at once here: with the default timeout they must still agree, since
// a start-up costs no part of it.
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

CheckOptions through_an_interpreter(std::vector<std::string> program) {
    CheckOptions options = few_sessions(std::move(program));
    options.sessions = 5;
    return options;
}

void expect_all_agree(const CheckOptions& options) {
    Leftovers leftovers;
    const SuiteResult suite = run_suite(options, leftovers, [](std::size_t, std::size_t) {});
    for (const auto* results : {&suite.named, &suite.random}) {
        for (const CheckResult& result : *results) {
            EXPECT_TRUE(result.judgement.agrees)
                << program_text(options.program) << ", " << result.name << ": "
                << result.judgement.problems.front() << " " << result.run.err;
        }
    }
}

// A script kept in /tmp, run by the python3 found on PATH.
TEST(Sandbox, AProgramStartedThroughAnInterpreterAgrees) {
    const fs::path script = fs::temp_directory_path() / ("purrvale-shop-" + marker() + ".py");
    std::ofstream(script) << "import os\nos.execv(\"" << shop << "\", [\"shop\"])\n";
    expect_all_agree(through_an_interpreter({"python3", script.string()}));
    fs::remove(script);
}

// A version manager keeps its shims and interpreters under the caller's home: the home is hidden,
// and the tool's own folder is shown.
TEST(Sandbox, AnInterpreterThroughAShimInTheCallersHomeAgrees) {
    const std::string interpreter = "/usr/bin/python3";
    if (!fs::exists(interpreter)) {
        GTEST_SKIP() << interpreter << " is not on this machine";
    }
    const fs::path home = fs::temp_directory_path() / ("purrvale-home-" + marker());
    const fs::path shims = home / ".manager" / "shims";
    fs::create_directories(shims);
    fs::create_directories(home / ".manager" / "versions");
    fs::create_symlink(interpreter, home / ".manager" / "versions" / "python3");
    std::ofstream(shims / "python3")
        << "#!/bin/sh\nexec \"" << (home / ".manager").string() << "/versions/python3\" \"$@\"\n";
    fs::permissions(shims / "python3", fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    fs::create_directories(home / "work");
    const fs::path script = home / "work" / "shop.py";
    std::ofstream(script) << "import os\nos.execv(\"" << shop << "\", [\"shop\"])\n";
    const std::string path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): one thread
    const std::string caller_home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
    setenv("PATH", (shims.string() + ":" + path).c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    expect_all_agree(through_an_interpreter({"python3", script.string()}));
    setenv("PATH", path.c_str(), 1);
    setenv("HOME", caller_home.c_str(), 1);
    fs::remove_all(home);
}

TEST(Sandbox, NodeAndJavaAgree) {
    const fs::path folder = fs::temp_directory_path() / ("purrvale-runtimes-" + marker());
    fs::create_directories(folder);
    const bool node = fs::exists("/usr/bin/node");
    const bool java = fs::exists("/usr/bin/java") && fs::exists("/usr/bin/javac");
    if (node) {
        std::ofstream(folder / "shop.js")
            << "const run = require('child_process').spawnSync('" << shop
            << "', [], {stdio: 'inherit'});\nprocess.exit(run.status);\n";
        expect_all_agree(through_an_interpreter({"node", (folder / "shop.js").string()}));
    }
    if (java) {
        std::ofstream(folder / "Shop.java")
            << "public class Shop {\n  public static void main(String[] args) throws Exception {\n"
            << "    System.exit(new ProcessBuilder(\"" << shop
            << "\").inheritIO().start().waitFor());\n  }\n}\n";
        Leftovers leftovers;
        const auto host = make_plain_host(leftovers);
        RunLimits limits;
        limits.timeout = milliseconds(120000);
        const RunReport built = run_with_input(
            {"javac", "-d", folder.string(), (folder / "Shop.java").string()}, "", limits, *host);
        ASSERT_EQ(built.end.exit_status, 0) << built.err;
        expect_all_agree(through_an_interpreter({"java", "-cp", folder.string(), "Shop"}));
    }
    fs::remove_all(folder);
    if (!node || !java) {
        GTEST_SKIP() << "not on this machine:" << (node ? "" : " node") << (java ? "" : " java");
    }
}

// A caller with a decimal-comma locale: programs still run in one of their own, in a sandbox or
// not, unless the caller passes its own.
TEST(Sandbox, ProgramsRunInTheirOwnLocaleUnlessTheCallersIsPassed) {
    // NOLINTBEGIN(concurrency-mt-unsafe): the tests run one at a time
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    const std::vector<std::string> shown{"/bin/sh", "-c", "env | grep -E '^(LANG|LC_)' | sort"};
    for (const bool sandboxed : {true, false}) {
        for (const bool passed : {false, true}) {
            SandboxSettings settings;
            settings.enabled = sandboxed;
            if (passed) {
                settings.passed_variables = {"LANG", "LC_NUMERIC"};
            }
            Leftovers leftovers;
            const auto host = make_host(settings, leftovers);
            const RunReport run = run_with_input(shown, "", RunLimits{}, *host);
            EXPECT_EQ(run.out,
                      passed ? "LANG=de_DE.UTF-8\nLC_NUMERIC=de_DE.UTF-8\n" : "LANG=C.UTF-8\n")
                << (sandboxed ? "in a sandbox" : "without one");
        }
    }
    unsetenv("LC_NUMERIC");
    unsetenv("LANG");
    // NOLINTEND(concurrency-mt-unsafe)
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
