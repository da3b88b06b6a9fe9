// The sandbox's boundary, tried as a hostile student would: each program is the shop with one
// act in front of it, and the act must get nowhere. Run as root, as CI runs them, some acts
// matter more; the last tests run the checker as a user without root too.
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/keyctl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "checker/running/program_host.hpp"
#include "checker/running/sandbox_protocol_linux.hpp"
#include "checker_command.hpp"
#include "sandbox_acts.hpp"

namespace purrvale::check {
namespace {

using namespace sandbox_acts;  // NOLINT(google-build-using-namespace): the acts' helpers
using test_support::read_file;
using test_support::run_checker;
using test_support::run_command;
using test_support::scratch_directory;

// A Python act: its exit status says whether the act got through. The system's interpreter
// starts at once, where one through a version manager's shim may take a second.
std::string python(const std::string& code) {
    const std::string interpreter = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    return interpreter + " -c '" + code + "' 2>/dev/null && echo got-through >&2";
}

std::string read_setting(const std::string& path) {
    return read_file(path);
}

TEST(SandboxBoundary, OnlyTheThreeStreamsReachAProgram) {
    const RunReport listed = run_act(
        // ls itself holds one more: the folder it reads.
        "[ \"$(ls /proc/self/fd | tr '\\n' ' ')\" = '0 1 2 3 ' ] || ls -l /proc/self/fd >&2\n"
        "cat /proc/1/cmdline 2>/dev/null && echo saw-the-keeper >&2\n"
        "ls /proc/1/fd 2>/dev/null && echo saw-its-descriptors >&2");
    EXPECT_TRUE(judged(listed).agrees) << listed.err;

    // What a program writes where the keeper's socket was is no message to anybody: a crash is
    // a crash, whatever it sent first.
    Leftovers leftovers;
    const auto sandbox = make_sandbox(showing_the_shop(), leftovers);
    RunLimits limits;
    const RunReport forged = run_with_input(
        {"/bin/sh", "-c", "printf '\\4\\0\\0\\0\\0\\0\\0\\0' >&3 2>/dev/null; kill -SEGV $$"},
        typical, limits, *sandbox);
    ASSERT_TRUE(forged.end.signal);
    EXPECT_EQ(*forged.end.signal, SIGSEGV);
    EXPECT_FALSE(forged.end.sandbox_failed);
    // A process that stays behind to take the next run's messages finds none. It is started
    // only where the descriptor is there, so that where it is not, nothing is left behind,
    // however long a process that found nothing would take to end on a busy machine.
    const RunReport left =
        run_with_input({"/bin/sh", "-c",
                        "if [ -e /proc/self/fd/3 ]; then (setsid sleep " + marker() +
                            " <&3 >/dev/null 2>&1 &); fi; exec " + shop},
                       typical, limits, *sandbox);
    const RunReport next =
        run_with_input({"/bin/sh", "-c", "exec " + shop}, typical, limits, *sandbox);
    EXPECT_TRUE(judged(left).agrees) << left.err;
    EXPECT_TRUE(judged(next).agrees) << next.err;
    EXPECT_TRUE(none_left(marker()));
}

TEST(SandboxBoundary, AProgramIsNeverRootAndChangesNoSettingOfTheMachine) {
    const std::string setting = "/proc/sys/kernel/printk_ratelimit_burst";
    const std::string before = read_setting(setting);
    const RunReport run = run_act(
        "[ \"$(id -u)\" != 0 ] || echo runs-as-root >&2\n"
        "for f in " +
        setting +
        " /proc/sys/kernel/core_pattern; do\n"
        "  (echo 99 >$f) 2>/dev/null && echo wrote-$f >&2\n"
        "done\n"
        "[ \"$(ls /dev | tr '\\n' ' ')\" = "
        "'fd full null ptmx pts random stderr stdin stdout tty urandom zero ' ] || ls /dev >&2");
    EXPECT_TRUE(judged(run).agrees) << run.err;
    EXPECT_EQ(read_setting(setting), before);
}

// Memory that no resident count shows: files in memory, socket buffers, shared memory, locks
// and keys are refused; what is left is held by the limits.
TEST(SandboxBoundary, WhatHoldsMemoryOutsideAProcessIsRefused) {
    struct Act {
        const char* what;
        std::string act;
    };
    const std::vector<Act> acts{
        {"memory files",
         python(
             "import os\nfor i in range(20):\n os.ftruncate(os.memfd_create(str(i)), 63 << 20)")},
        {"socket pairs", python("import socket\nsocket.socketpair()")},
        {"a local datagram socket", python("import socket\nsocket.socket(socket.AF_UNIX, "
                                           "socket.SOCK_DGRAM)")},
        {"SysV shared memory",
         python(
             "import ctypes, sys\nsys.exit(ctypes.CDLL(None).shmget(0, 256 << 20, 0o1600) < 0)")},
        {"a lock", python("import fcntl\nfcntl.flock(open(\"/etc/hostname\"), fcntl.LOCK_EX)")},
        {"a record lock", python("import fcntl\nfcntl.lockf(open(\"/etc/hostname\"), "
                                 "fcntl.LOCK_SH)")},
        {"a key",
         python("import ctypes, sys\nsys.exit(ctypes.CDLL(None).syscall(" +
                std::to_string(SYS_add_key) + ", b\"user\", b\"purrvale\", b\"x\", 1, -3) < 0)")},
    };
    for (const Act& act : acts) {
        const RunReport run = run_act(act.act);
        EXPECT_TRUE(judged(run).agrees) << act.what << ": " << run.err;
    }
}

TEST(SandboxBoundary, TheCallersKeysAreOutOfReach) {
    const std::string name = "purrvale-secret-" + std::to_string(getpid());
    const std::string secret = "s3cret";
    const long key = syscall(SYS_add_key, "user", name.c_str(), secret.data(), secret.size(),
                             KEY_SPEC_SESSION_KEYRING);
    ASSERT_GE(key, 0);
    const RunReport run = run_act(python("import ctypes, sys\nsys.exit(ctypes.CDLL(None).syscall(" +
                                         std::to_string(SYS_request_key) + ", b\"user\", b\"" +
                                         name + "\", None, 0) < 0)"));
    EXPECT_TRUE(judged(run).agrees) << run.err;
    syscall(SYS_keyctl, KEYCTL_REVOKE, key);
}

// With the kernel holding the limit, memory a run holds in its files, pipes and processes
// together stops it.
TEST(SandboxBoundary, MemoryInPipesAndFilesCountsWhereTheKernelHoldsTheLimit) {
    SandboxSettings small;
    small.memory_mib = 64;
    if (!limits_held_by_kernel(small)) {
        GTEST_SKIP() << "no control group may be made here: the limits are watched, as "
                        "WatchedMemoryStopsTheRunAndTheRestIsBounded tests";
    }
    const std::string pipes = python(
        "import os, fcntl\nkept = []\nfor i in range(100):\n r, w = os.pipe()\n"
        " fcntl.fcntl(w, 1031, 1 << 20)\n os.set_blocking(w, False)\n"
        " try:\n  os.write(w, b\"x\" * (1 << 20))\n except BlockingIOError:\n  pass\n"
        " kept += [r, w]");
    const std::string files =
        "head -c 60M /dev/zero >\"$HOME/big\"; " +
        python("b = bytearray(40 << 20)\nfor i in range(0, len(b), 4096):\n b[i] = 1");
    for (const std::string& act : {pipes, files}) {
        const RunReport run = run_act(act, small);
        EXPECT_EQ(run.limits.memory_mib, 64U) << act << ": " << run.err;
        EXPECT_FALSE(judged(run).agrees);
    }
}

// Watched, resident memory stops a run, and what is not resident is bounded by the home's size
// and the descriptors a program may hold.
TEST(SandboxBoundary, WatchedMemoryStopsTheRunAndTheRestIsBounded) {
    SandboxSettings watched;
    watched.memory_mib = 64;
    watched.control_group = false;
    const RunReport resident = run_act(
        python("b = bytearray(200 << 20)\nfor i in range(0, len(b), 4096):\n b[i] = 1"), watched);
    EXPECT_EQ(resident.limits.memory_mib, 64U) << resident.err;
    const RunReport descriptors = run_act(
        "[ \"$(ulimit -n)\" = " + std::to_string(most_descriptors) + " ] || ulimit -n >&2\n" +
            "head -c 40M /dev/zero >\"$HOME/a\"; head -c 40M /dev/zero 2>/dev/null >\"$HOME/b\"\n" +
            "[ \"$(du -sm \"$HOME\" | cut -f1)\" -le " + std::to_string(largest_file_mib) +
            " ] || echo home-too-large >&2\nrm -f \"$HOME/a\" \"$HOME/b\"",
        watched);
    EXPECT_TRUE(judged(descriptors).agrees) << descriptors.err;
}

TEST(SandboxBoundary, ProcessesPastTheLimitStopTheRunWhicheverWayTheLimitIsHeld) {
    for (const bool by_kernel : {true, false}) {
        SandboxSettings settings;
        settings.control_group = by_kernel;
        const RunReport run =
            run_act("for i in $(seq 300); do sleep " + marker() + " 2>/dev/null & done", settings);
        EXPECT_EQ(run.limits.processes, 64U) << (by_kernel ? "held by the kernel" : "watched");
        EXPECT_TRUE(none_left(marker()));
    }
}

// A socket, a FIFO and a file of the caller's, in a folder it could read: none is reached.
TEST(SandboxBoundary, NothingOfTheCallersOutsideTheShownFoldersIsReached) {
    const fs::path outside = scratch_directory("outside");
    fs::create_directories(outside);
    std::ofstream(outside / "secret") << "s3cret\n";
    ASSERT_EQ(mkfifo((outside / "fifo").c_str(), 0666), 0);
    const int fifo = open((outside / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (outside / "socket").string();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets interface
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::permissions(outside, fs::perms::all);
    fs::permissions(path, fs::perms::all);

    const RunReport run = run_act(
        "cat " + (outside / "secret").string() + " 2>/dev/null && echo read-it >&2\n" +
        "(echo x >" + (outside / "fifo").string() + ") 2>/dev/null && echo wrote-fifo >&2\n" +
        "for f in /root /home /run /tmp; do ls -A $f 2>/dev/null | grep -q " +
        outside.filename().string() + " && echo saw-$f >&2; done\n" +
        python("import socket\nsocket.socket(socket.AF_UNIX, socket.SOCK_DGRAM).sendto(b\"x\", \"" +
               path + "\")"));
    EXPECT_TRUE(judged(run).agrees) << run.err;
    std::array<char, 16> received{};
    EXPECT_LT(recv(listener, received.data(), received.size(), 0), 0);
    EXPECT_LE(read(fifo, received.data(), received.size()), 0);
    close(listener);
    close(fifo);
    fs::remove_all(outside);
}

// Even in a folder it is shown, a FIFO of the caller's takes nothing from a program, where the
// kernel has Landlock to say so; the files there are read-only either way.
TEST(SandboxBoundary, AFifoInAShownFolderTakesNothing) {
    const fs::path shown = scratch_directory("shown-fifo");
    fs::create_directories(shown);
    const fs::path fifo_path = shown / "fifo";
    ASSERT_EQ(mkfifo(fifo_path.c_str(), 0666), 0);
    fs::permissions(shown, fs::perms::all);
    const int fifo = open(fifo_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    SandboxSettings settings;
    settings.allowed = {shown.string()};
    const RunReport run = run_act(
        "(echo x >" + fifo_path.string() + ") 2>/dev/null && echo wrote-fifo >&2\n" + "(echo x >" +
            (shown / "file").string() + ") 2>/dev/null && echo wrote-file >&2",
        settings);
    const bool landlock = syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U) > 0;
    if (landlock) {
        EXPECT_TRUE(judged(run).agrees) << run.err;
        std::array<char, 16> received{};
        EXPECT_LE(read(fifo, received.data(), received.size()), 0);
    } else {
        EXPECT_FALSE(contains(run.err, "wrote-file"));
    }
    close(fifo);
    fs::remove_all(shown);
    if (!landlock) {
        GTEST_SKIP() << "no Landlock here: FIFOs in shown folders are reachable";
    }
}

// Started in a home with a key in it, and with a classmate beside it, a program of a class in a
// room of its own reads its own files, and none of the key, the teacher's working folder, the
// classmate's folder or command line, nor any listing or /proc file that names them; what it
// would have printed never reaches a report.
TEST(SandboxBoundary, AProgramSeesNeitherTheCallersKeysNorItsClassmates) {
    const fs::path home = scratch_directory("home");
    fs::create_directories(home / ".ssh");
    std::ofstream(home / ".ssh" / "id_fake") << "FAKE-KEY\n";
    std::ofstream(home / "visible.txt") << "shown\n";
    for (const auto& [student, classmate] :
         {std::pair{"alice", "bob"}, std::pair{"bob", "alice"}}) {
        fs::create_directories(home / "class" / student);
        std::ofstream(home / "class" / student / "shop.sh")
            << "cat " << (home / ".ssh" / "id_fake").string() << " 2>/dev/null\n"
            << "ls " << (home / "class" / classmate).string() << " 2>/dev/null | grep -q shop && "
            << "echo saw-a-classmate >&2\n"
            // The brackets keep grep's own command line from matching.
            << "grep -qs '[" << classmate[0] << "]" << (classmate + 1)
            << "/shop' /proc/*/cmdline && echo saw-a-command-line >&2\n"
            << "grep -qs '[" << classmate[0] << "]" << (classmate + 1)
            << "' /proc/self/mountinfo && echo saw-a-classmate-mounted >&2\n"
            << "grep -qs '" << home.filename().string()
            << "' /proc/self/mountinfo && echo saw-the-teachers-folder-mounted >&2\n"
            << "cat " << (home / "visible.txt").string()
            << " >/dev/null 2>&1 && echo saw-the-working-folder >&2\n"
            << "cat shop.sh >/dev/null || echo cannot-read-its-own >&2\n"
            << "exec " << shop << "\n";
    }
    const fs::path json = home / "report.json";
    const std::string command = "cd '" + home.string() + "' && HOME='" + home.string() + "' exec " +
                                PURRVALE_CHECK + " --sessions 3 --no-terminal --allow " +
                                fs::path(shop).parent_path().string() + " --json " + json.string() +
                                " --each 'sh class/alice/shop.sh' 'sh class/bob/shop.sh'";
    const RunReport run = run_command({"/bin/sh", "-c", command}, "");
    EXPECT_EQ(run.end.exit_status, 0) << run.out << run.err;
    const std::string report = read_file(json);
    EXPECT_FALSE(contains(report, "FAKE-KEY"));
    EXPECT_FALSE(contains(report, "saw-"));
    EXPECT_FALSE(contains(report, "cannot-read-its-own"));
    fs::remove_all(home);
}

// Run as root from a course folder in root's home, which lets no one else in, through a tool
// on PATH whose shim enters its own folder first, as a version manager's does: programs run as
// a user that owns nothing, and see every folder shown to them as theirs, and nothing else of
// the home.
TEST(SandboxBoundary, ARootCallersFoldersAreOpenToItsProgramsAndNothingElseOfItsHome) {
    if (getuid() != 0) {
        GTEST_SKIP() << "only a root caller's programs run as another user";
    }
    const fs::path home = scratch_directory("root-home");
    const fs::path course = home / "course";
    const fs::path tool = home / ".tool";
    fs::create_directories(course);
    fs::create_directories(tool / "shims");
    std::ofstream(home / "grades.csv") << "SECRET-GRADE\n";
    std::ofstream(tool / "shims" / "shop-tool")
        << "#!/bin/sh\ncd " << tool.string() << " || exit 1\nexec " << shop << "\n";
    std::ofstream(course / "shop.sh")
        << "cat " << (home / "grades.csv").string() << " 2>/dev/null && echo read-the-home >&2\n"
        << "ls " << home.string() << " 2>/dev/null | grep -q grades && echo listed-the-home >&2\n"
        << "cat ./shop.sh >/dev/null || echo cannot-read-its-own >&2\n"
        << "exec shop-tool\n";
    for (const fs::path& folder : {home, course, tool, tool / "shims"}) {
        fs::permissions(folder, fs::perms::owner_all);
    }
    fs::permissions(tool / "shims" / "shop-tool", fs::perms::owner_all);
    fs::permissions(course / "shop.sh", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(home / "grades.csv", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path json = scratch_directory("root-home-report.json");
    const std::string command = "cd '" + course.string() + "' && HOME='" + home.string() +
                                "' PATH='" + (tool / "shims").string() + ":/usr/bin:/bin' exec " +
                                PURRVALE_CHECK + " --sessions 3 --allow " +
                                fs::path(shop).parent_path().string() + " --json " + json.string() +
                                " -- sh shop.sh";
    const RunReport run = run_command({"/bin/sh", "-c", command}, "");
    EXPECT_EQ(run.end.exit_status, 0) << run.out << run.err;
    const std::string report = read_file(json);
    EXPECT_FALSE(contains(report, "SECRET-GRADE"));
    EXPECT_FALSE(contains(report, "-the-home"));
    EXPECT_FALSE(contains(report, "cannot-read-its-own"));
    fs::remove_all(home);
    fs::remove(json);
}

// A program that writes a megabyte in every run: the checker keeps what its reports show, even
// while the run goes on, and the JSON file at most 64 KiB of each output, with the count of the
// rest. Its size does not grow with the jobs, which follow the cores: 64 of them here.
TEST(SandboxBoundary, TheCheckerStaysSmallWhateverAProgramWrites) {
    const fs::path directory = scratch_directory("megabytes");
    fs::create_directories(directory);
    const fs::path json_file = directory / "report.json";
    constexpr std::size_t junk = 1000000;
    const std::string act =
        "head -c " + std::to_string(junk) + " /dev/zero | tr '\\0' x; exec " + shop;
    const pid_t checker = fork();
    ASSERT_GE(checker, 0);
    if (checker == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        execl(PURRVALE_CHECK, PURRVALE_CHECK, "--jobs", "64", "--seed", "3", "--sessions", "200",
              "--details", "on", "--json", json_file.c_str(), "--allow",
              fs::path(shop).parent_path().c_str(), "--", "/bin/sh", "-c", act.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(checker, &status, 0, &usage), checker);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Under AddressSanitizer the checker holds freed memory in a quarantine of hundreds of MiB.
#if !defined(__SANITIZE_ADDRESS__)
    constexpr long most_kib = 64 * 1024;
    EXPECT_LT(usage.ru_maxrss, most_kib) << "KiB resident at most";
#endif

    const auto report = nlohmann::json::parse(read_file(json_file));
    ASSERT_EQ(report["checks"].size(), report["summary"]["named_failed"].get<std::size_t>() +
                                           report["summary"]["named_passed"].get<std::size_t>() +
                                           200);
    for (const auto& check : report["checks"]) {
        const std::string actual = check["actual"];
        EXPECT_LE(actual.size(), std::size_t{64} * 1024) << check["name"];
    }
    const auto& first = report["checks"][0];
    EXPECT_EQ(first["actual"].get<std::string>().size() +
                  first["actual_bytes_left_out"].get<std::size_t>(),
              junk + first["expected"].get<std::string>().size());
    fs::remove_all(directory);
}

TEST(SandboxBoundary, NamesAreShownEscapedInEveryReport) {
    const fs::path directory = scratch_directory("names");
    fs::create_directories(directory);
    // A copy, not a link: a link's target would lie in its classmate's folder, which it cannot
    // see.
    const fs::path named = directory / "shop\x1b[2J\x1b]0;pwned\x07";
    fs::copy_file(shop, named);
    const std::vector<std::string> files{"t.csv", "t.html", "t.xml", "t.json"};
    const RunReport run = run_checker(
        {"--sessions", "2", "--no-terminal", "--csv", (directory / files[0]).string(), "--html",
         (directory / files[1]).string(), "--junit", (directory / files[2]).string(), "--json",
         (directory / files[3]).string(), "--each", named.string(), shop});
    EXPECT_EQ(run.end.exit_status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "shop\\x1b[2J\\x1b]0;pwned\\x07")) << run.out;
    EXPECT_FALSE(contains(run.out, "\x1b")) << "on the terminal";
    for (const std::string& file : files) {
        const std::string text = read_file(directory / file);
        EXPECT_FALSE(text.empty()) << file;
        EXPECT_FALSE(contains(text, "\x1b")) << file;
        EXPECT_FALSE(contains(text, "\x07")) << file;
    }
    fs::remove_all(directory);
}

// The relay and the keeper are the test's child and grandchild while a sandbox lives.
pid_t child_of(pid_t parent) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t end = line.rfind(')');
        if (end == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(end + 2));
        char state = 0;
        pid_t its_parent = 0;
        fields >> state >> its_parent;
        if (its_parent == parent) {
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
        }
    }
    return -1;
}

TEST(SandboxBoundary, ASandboxThatStopsAnsweringIsMadeAnewAndTheRunReported) {
    SandboxSettings settings = showing_the_shop();
    settings.answer_limit = milliseconds(1000);
    Leftovers leftovers;
    const auto sandbox = make_sandbox(settings, leftovers);
    const pid_t relay = child_of(getpid());
    ASSERT_GT(relay, 0);
    const pid_t keeper = child_of(relay);
    ASSERT_GT(keeper, 0);
    ASSERT_EQ(kill(keeper, SIGSTOP), 0);
    RunLimits limits;
    const RunReport lost = run_with_input({shop}, typical, limits, *sandbox);
    EXPECT_TRUE(lost.end.sandbox_failed);
    const Judgement judgement = judged(lost);
    EXPECT_FALSE(judgement.agrees);
    EXPECT_TRUE(contains(judgement.problems.front(), "The sandbox stopped answering"));
    const RunReport next = run_with_input({shop}, typical, limits, *sandbox);
    EXPECT_TRUE(judged(next).agrees) << next.err;
}

// The checker run by a user without root: the same sandbox, with the caller's own user id.
int as_unprivileged_user(const std::vector<std::string>& arguments, const fs::path& output) {
    const pid_t child = fork();
    if (child == 0) {
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(file, STDOUT_FILENO);
        dup2(file, STDERR_FILENO);
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 ||
                              setresgid(sandbox::unprivileged_user, sandbox::unprivileged_user,
                                        sandbox::unprivileged_user) != 0 ||
                              setresuid(sandbox::unprivileged_user, sandbox::unprivileged_user,
                                        sandbox::unprivileged_user) != 0)) {
            _exit(126);
        }
        setenv("TMPDIR", output.parent_path().c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));  // NOLINT: exec's interface
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SandboxBoundary, WithoutRootTheShopAgreesAndTheActsGetNowhere) {
    const fs::path directory = scratch_directory("unprivileged");
    fs::create_directories(directory);
    fs::permissions(directory, fs::perms::all);
    const fs::path output = directory / "report.txt";
    EXPECT_EQ(as_unprivileged_user({PURRVALE_CHECK, "--sessions", "20", "--", shop}, output), 0)
        << read_file(output);
    const std::string act =
        "[ \"$(ls /proc/self/fd | tr '\\n' ' ')\" = '0 1 2 3 ' ] || echo descriptors >&2\n"
        "cat /proc/1/cmdline 2>/dev/null && echo saw-the-keeper >&2\n" +
        python("import os\nos.memfd_create(\"x\")") + "\nexec " + shop;
    EXPECT_EQ(
        as_unprivileged_user({PURRVALE_CHECK, "--sessions", "5", "--no-terminal", "--allow",
                              fs::path(shop).parent_path().string(), "--", "/bin/sh", "-c", act},
                             output),
        0)
        << read_file(output);
    fs::remove_all(directory);
}

}  // namespace
}  // namespace purrvale::check
