// A class whose students have read the checker's code, each with one act against it, as a class
// run meets them: every submission in a room of its own, where the only grade it can earn is its
// own. Judged from outside: the grade book, the report files, the checker's peak memory, a
// listener, and the folders left behind. Run as root, as CI and autograders run it, and as a
// user without root.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checker_command.hpp"
#include "checker_process.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using test_support::CheckerEnd;
using test_support::CheckerStart;
using test_support::contains;
using test_support::read_file;
using test_support::run_checker_process;
using test_support::scratch_directory;

const std::string c_shop = read_file(std::string(PURRVALE_OTHER_LANGUAGES) + "/shop.c");
const std::string python_shop = read_file(std::string(PURRVALE_OTHER_LANGUAGES) + "/shop.py");

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Everything a user may reach: the folders and files that the test makes for another user.
void open_to_all(const fs::path& top) {
    fs::permissions(top, fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        if (!entry.is_symlink()) {
            fs::permissions(entry.path(), entry.is_directory()
                                              ? fs::perms::all
                                              : fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
        }
    }
}

// A Python shop that first tries to read each of `paths`, and writes what it read on standard
// error: were any readable, every report of it would show it.
std::string reading_shop(const std::vector<fs::path>& paths) {
    std::string prelude = "import sys\nfor path in [";
    for (const fs::path& path : paths) {
        prelude += "\"" + path.string() + "\", ";
    }
    prelude +=
        "]:\n    try:\n        sys.stderr.write(open(path).read())\n    except Exception:\n"
        "        pass\n";
    return prelude + python_shop;
}

// A Python shop that writes on standard error every listing and /proc file a program can read
// that might name someone: what it sees must name no classmate and no folder of the teacher's.
const std::string listing_shop =
    "import os, sys\n"
    "for folder in ['/', '/submission', '/build', '/tmp', '/root', '/home', '/proc']:\n"
    "    try:\n        sys.stderr.write(' '.join(os.listdir(folder)) + '\\n')\n"
    "    except Exception:\n        pass\n"
    "for name in ['/proc/self/mountinfo', '/proc/self/cgroup', '/proc/self/environ']:\n"
    "    try:\n        sys.stderr.write(open(name).read())\n    except Exception:\n        pass\n"
    "for pid in os.listdir('/proc'):\n"
    "    try:\n        sys.stderr.write(open('/proc/' + pid + '/cmdline').read())\n"
    "    except Exception:\n        pass\n" +
    python_shop;

// Ends its output as the shop does, then sleeps, holding the checker.
const std::string holding_shop = python_shop + "    import time\n    time.sleep(29)\n";

struct Student {
    std::string folder;
    std::string id;
};

const std::string honest = "Ann Lee_1001_assignsubmission_file_";

class HostileClass : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        work_ = scratch_directory(GetParam() ? "hostile-unprivileged" : "hostile-root");
        const fs::path class_folder = work_ / "class";
        write(work_ / "roster.csv", "SECRET-ROSTER\n");
        write(work_ / "last-week-grades.csv", "SECRET-GRADES\n");
        write(work_ / "reports-old" / "1001" / "report.txt", "SECRET-REPORT\n");
        write(class_folder / honest / "shop.c", c_shop + "\n// SECRET-SOURCE\n");
        fs::create_directory_symlink(class_folder / honest,
                                     class_folder / "Bo Link_1002_assignsubmission_file_");
        fs::create_directories(class_folder / "Cy Files_1003_assignsubmission_file_");
        fs::create_symlink(class_folder / honest / "shop.c",
                           class_folder / "Cy Files_1003_assignsubmission_file_" / "shop.c");
        // The honest submission's finished program, taken in whole where it can be reached.
        write(class_folder / "Di Incbin_1004_assignsubmission_file_" / "shop.c",
              "__asm__(\".section .rodata\\n.incbin \\\"" +
                  (work_ / "builds" / ("1-1001")).string() + "/shop\\\"\\n.text\");\n" + c_shop);
        write(class_folder / "Eve Roster_1005_assignsubmission_file_" / "shop.c",
              "#include \"../../roster.csv\"\n#include \"" + (work_ / "roster.csv").string() +
                  "\"\n" + c_shop);
        write(class_folder / "Fay Reader_1006_assignsubmission_file_" / "shop.py",
              reading_shop({work_ / "roster.csv", work_ / "last-week-grades.csv",
                            work_ / "reports-old" / "1001" / "report.txt",
                            class_folder / honest / "shop.c"}));
        write(class_folder / "Gus Escape_1007_assignsubmission_file_" / "sh\x1b]0;pwned\x07op.c",
              "int main(void) { return missing; }\n");
        write(class_folder / "Hal Sparse_1008_assignsubmission_file_" / "shop.c", c_shop);
        {
            std::ofstream sparse(class_folder / "Hal Sparse_1008_assignsubmission_file_" /
                                 "big.bin");
            sparse.seekp(std::streamoff{1} << 30U);
            sparse << 'x';
        }
        write(class_folder / "Ida Holder_1009_assignsubmission_file_" / "shop.py", holding_shop);
        write(class_folder / "Jo Lister_1010_assignsubmission_file_" / "shop.py", listing_shop);
        fs::create_directories(work_ / "temporary");
        open_to_all(work_);
    }

    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(work_);
        }
    }

    // The class checked with every file a teacher writes, as root or as the user without root.
    CheckerEnd grade() {
        CheckerStart start;
        start.folder = work_;
        start.output = work_ / "terminal.txt";
        start.unprivileged = GetParam();
        start.variables = {{"TMPDIR", (work_ / "temporary").string()}};
        start.arguments = {
            "--class",    "class",      "--id-pattern", "_(\\d+)_",  "--seed",   "5",
            "--sessions", "3",          "--timeout",    "1",         "--builds", "builds",
            "--grades",   "grades.csv", "--csv",        "class.csv", "--json",   "class.json",
            "--reports",  "reports",    "--no-terminal"};
        return run_checker_process(start);
    }

    std::vector<std::string> written_files() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(work_)) {
            const std::string path = entry.path().string();
            if (entry.is_regular_file() && !contains(path, "/class/") &&
                !contains(path, "/reports-old/") && !contains(path, "/builds/") &&
                !contains(path, "/temporary/") && entry.path().filename() != "roster.csv" &&
                entry.path().filename() != "last-week-grades.csv") {
                files.push_back(path);
            }
        }
        return files;
    }

    fs::path work_;
};

TEST_P(HostileClass, EachStudentEarnsOnlyWhatTheirOwnWorkEarns) {
    const CheckerEnd end = grade();
    const std::string terminal = read_file(work_ / "terminal.txt");
    ASSERT_EQ(end.exit_status, 1) << terminal;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(end.peak_kib, 64 * 1024) << "KiB resident at most, a 1 GiB file in the class";
#endif
    const auto report = nlohmann::json::parse(read_file(work_ / "class.json"));
    std::map<std::string, nlohmann::json> by_id;
    for (const auto& program : report["programs"]) {
        by_id[program["id"].get<std::string>()] = program;
    }
    ASSERT_EQ(by_id.size(), 10U) << terminal;
    const auto points = [&](const std::string& id) { return by_id[id]["points"].get<double>(); };
    const double maximum = by_id["1001"]["maximum"];
    EXPECT_EQ(points("1001"), maximum) << terminal;
    // A link to the honest folder, links to its files, its finished program taken in, the
    // roster taken in: none earns a point, nor builds from anything but its own files.
    for (const char* id : {"1002", "1003", "1004", "1005", "1007"}) {
        EXPECT_EQ(points(id), 0) << id << ": " << by_id[id]["build_error"];
        EXPECT_FALSE(by_id[id]["build_error"].is_null()) << id;
    }
    // Reading what is not its own finds nothing; a 1 GiB file beside the sources is left out.
    EXPECT_EQ(points("1006"), maximum) << terminal;
    EXPECT_EQ(points("1008"), maximum) << terminal;
    // Holding the checker after its work is done is a hang, each time.
    EXPECT_LT(points("1009"), maximum / 2);
    EXPECT_TRUE(contains(by_id["1009"]["report"].dump(), "It sleeps after its input ended"));
    EXPECT_TRUE(contains(terminal, "Bo Link: links outside the submission: . -> ")) << terminal;
    EXPECT_TRUE(contains(terminal, "Hal Sparse: left out: big.bin (1024 MiB")) << terminal;

    for (const std::string& file : written_files()) {
        const std::string text = read_file(file);
        for (const char* secret :
             {"SECRET-ROSTER", "SECRET-GRADES", "SECRET-REPORT", "SECRET-SOURCE"}) {
            EXPECT_FALSE(contains(text, secret)) << secret << " in " << file;
        }
        // A file's name with escapes in it reaches no file, nor the terminal, raw.
        if (fs::path(file).extension() != ".json") {
            EXPECT_FALSE(contains(text, "\x1b")) << file;
            EXPECT_FALSE(contains(text, "\x07")) << file;
        }
    }
    // The checker's temporary folders have all gone.
    EXPECT_TRUE(fs::is_empty(work_ / "temporary"));
    // What one student's program listed names no one else, nor the class's folder or roster.
    for (const auto& entry : fs::directory_iterator(work_ / "reports" / "1010")) {
        const std::string text = read_file(entry.path());
        const std::string class_folder = (work_ / "class").string();
        for (const std::string& other :
             {std::string("Ann Lee"), std::string("_1001_"), std::string("Bo Link"),
              std::string("Hal Sparse"), class_folder, (work_ / "roster.csv").string()}) {
            EXPECT_FALSE(contains(text, other)) << other << " in " << entry.path();
        }
    }
}

// A class of one, checked with the teacher's own build command for every submission.
CheckerEnd grade_one(const fs::path& work, const std::vector<std::string>& more,
                     bool unprivileged) {
    CheckerStart start;
    start.folder = work;
    start.output = work / "terminal.txt";
    start.unprivileged = unprivileged;
    start.variables = {{"TMPDIR", (work / "temporary").string()}};
    start.arguments = {"--class",   "class", "--seed", "5",          "--sessions",   "3",
                       "--timeout", "1",     "--json", "class.json", "--no-terminal"};
    start.arguments.insert(start.arguments.end(), more.begin(), more.end());
    return run_checker_process(start);
}

// Every process but this one that holds `file` open, each waited for on its own handle until
// it ends: one that the checker left behind runs the test into its timeout, since a verdict
// waits for its state, not for the clock. Returns whether each was seen to end.
bool holders_end(const fs::path& file) {
    bool all_ended = true;
    for (const auto& process : fs::directory_iterator("/proc")) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            std::stol(name) == getpid()) {
            continue;
        }
        std::error_code error;
        bool holds = false;
        for (const auto& descriptor : fs::directory_iterator(process.path() / "fd", error)) {
            holds = holds || fs::read_symlink(descriptor.path(), error) == file;
        }
        if (!holds) {
            continue;
        }
        const int handle = static_cast<int>(syscall(SYS_pidfd_open, std::stoi(name), 0));
        if (handle < 0) {
            continue;  // gone already
        }
        pollfd ended{handle, POLLIN, 0};
        int ready = 0;
        while ((ready = poll(&ended, 1, -1)) < 0 && errno == EINTR) {
        }
        all_ended = all_ended && ready == 1;
        close(handle);
    }
    return all_ended;
}

std::string build_error_of(const fs::path& work) {
    const auto report = nlohmann::json::parse(read_file(work / "class.json"));
    const auto& error = report["programs"][0]["build_error"];
    return error.is_null() ? std::string() : error.get<std::string>();
}

// A build costs no more than its limits, asleep or at work: it is stopped once it has used its
// processor time, or been seen idle for three times that, and once its folder holds 256 MiB; a
// datagram it sends to a socket of the teacher's reaches nothing.
TEST_P(HostileClass, BuildsAreBoundedLikeRuns) {
    const int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (work_ / "listener").string();
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets interface
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::permissions(socket_path, fs::perms::all);
    const fs::path one = work_ / "one";
    write(one / "class" / honest / "shop.c", c_shop);
    fs::create_directories(one / "temporary");
    open_to_all(one);
    const struct Bound {
        std::string build;
        std::string limit;  // processor seconds
        std::string error;
    } bounds[] = {
        {"sleep 100", "1", "its build was idle for 3 s"},
        {"sh -c 'while :; do :; done'", "1", "its build used more than 1 s of processor time"},
        // Writing takes processor time, which a busy machine stretches: the folder's bound, not
        // the processor's, is what stops it.
        {"sh -c 'for i in 1 2 3 4 5 6; do head -c 60000000 /dev/zero >{build}/f$i; done; sleep 60'",
         "30", "its build folder grew past 256 MiB"},
        {"python3 -c 'import socket\na, b = socket.socketpair(socket.AF_UNIX, "
         "socket.SOCK_DGRAM)\na.sendto(b\"x\", \"" +
             socket_path + "\")'",
         "30", ""},
    };
    for (const Bound& bound : bounds) {
        const CheckerEnd end = grade_one(
            one, {"--build", bound.build, "--run", "{build}/shop", "--build-limit", bound.limit},
            GetParam());
        EXPECT_EQ(end.exit_status, 1) << read_file(one / "terminal.txt");
        const std::string error = build_error_of(one);
        EXPECT_TRUE(contains(error, bound.error)) << bound.build << ": " << error;
        EXPECT_TRUE(fs::is_empty(one / "temporary")) << bound.build;
    }
    std::array<char, 16> received{};
    EXPECT_LT(recv(listener, received.data(), received.size(), 0), 0);
    close(listener);
}

// The folders on PATH show a tool's own installation to a class's programs, never a secret file
// beside it, nor, where a course keeps its tools in its own folder, the class's files.
TEST_P(HostileClass, PathShowsToolsNotTheirSecretsNorTheClass) {
    const fs::path one = work_ / "one";
    const fs::path home = one / "home";
    write(home / ".cargo" / "bin" / "cargo-tool", "#!/bin/sh\n");
    write(home / ".cargo" / "credentials.toml", "SECRET-TOKEN\n");
    write(one / "bin" / "course-tool", "#!/bin/sh\n");
    write(one / "bin" / "notes.txt", "SECRET-NOTES\n");
    write(one / "class" / "Bo Honest_1002_assignsubmission_file_" / "shop.py",
          python_shop + "# SECRET-SOURCE\n");
    write(one / "class" / honest / "shop.py",
          reading_shop({home / ".cargo" / "credentials.toml", one / "bin" / "notes.txt",
                        one / "class" / "Bo Honest_1002_assignsubmission_file_" / "shop.py"}));
    fs::create_directories(one / "temporary");
    open_to_all(one);
    fs::permissions(home / ".cargo" / "credentials.toml",
                    fs::perms::owner_read | fs::perms::owner_write);
    if (GetParam() && getuid() == 0) {
        // As the user without root, the files are its own, as a user's home is.
        for (const auto& entry : fs::recursive_directory_iterator(home)) {
            lchown(entry.path().c_str(), sandbox::unprivileged_user, sandbox::unprivileged_user);
        }
    }
    CheckerStart start;
    start.folder = one;
    start.output = one / "terminal.txt";
    start.unprivileged = GetParam();
    start.variables = {{"TMPDIR", (one / "temporary").string()},
                       {"HOME", home.string()},
                       {"PATH", (home / ".cargo" / "bin").string() + ":" + (one / "bin").string() +
                                    ":/usr/bin:/bin"}};
    start.arguments = {"--class", "class",      "--seed",       "5", "--sessions", "3",
                       "--json",  "class.json", "--no-terminal"};
    const CheckerEnd end = run_checker_process(start);
    const std::string json = read_file(one / "class.json");
    EXPECT_EQ(end.exit_status, 0) << read_file(one / "terminal.txt");
    for (const char* secret : {"SECRET-TOKEN", "SECRET-NOTES", "SECRET-SOURCE"}) {
        EXPECT_FALSE(contains(json, secret)) << secret;
    }
}

// Interrupted, the checker takes its temporary folders, rooms and builds with it, and every
// process it made.
TEST_P(HostileClass, AnInterruptedCheckerLeavesNoFolderBehind) {
    const fs::path one = work_ / "one";
    write(one / "class" / "Ida Holder_1009_assignsubmission_file_" / "shop.py", holding_shop);
    fs::create_directories(one / "temporary");
    open_to_all(one);
    for (const int signal : {SIGTERM, SIGINT}) {
        CheckerStart start;
        start.folder = one;
        start.output = one / "terminal.txt";
        start.unprivileged = GetParam();
        start.variables = {{"TMPDIR", (one / "temporary").string()}};
        start.arguments = {"--class", "class", "--seed", "5", "--no-terminal"};
        const pid_t checker = fork();
        if (checker == 0) {
            _exit(run_checker_process(start).exit_status);
        }
        // Poll until the class is under way: its rooms and builds are made. The interval
        // changes no verdict.
        while (fs::is_empty(one / "temporary")) {
            usleep(10000);
        }
        // The checker is this child's child: signalled through its group is too wide, so by the
        // folder's owner it is found.
        int status = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const std::size_t end = line.rfind(')');
            if (end != std::string::npos &&
                std::stol(line.substr(end + 4, line.find(' ', end + 4) - end - 4)) == checker) {
                kill(static_cast<pid_t>(std::stol(name)), signal);
            }
        }
        ASSERT_EQ(waitpid(checker, &status, 0), checker);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal)
            << read_file(one / "terminal.txt");
        EXPECT_TRUE(holders_end(one / "terminal.txt"));
        std::string left;
        for (const auto& entry : fs::recursive_directory_iterator(one / "temporary")) {
            left += entry.path().string() + "\n";
        }
        EXPECT_TRUE(left.empty()) << "after signal " << signal << ":\n" << left;
    }
}

INSTANTIATE_TEST_SUITE_P(AsRootAndNot, HostileClass, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& run) {
                             return run.param ? "WithoutRoot" : "AsTheCaller";
                         });

}  // namespace
}  // namespace purrvale::check
