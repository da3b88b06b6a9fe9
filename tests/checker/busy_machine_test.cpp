// The checker on a machine kept busy far past its cores by other work, as a class run beside a
// teacher's other work makes it: processor loops, six for every core, and a storm of
// short-lived processes, which is what a version manager's shim pays for. Every program gets the
// verdict it gets on an idle machine, since runs are judged by what their processes do, not by
// the clock, and a class gets the same grades twice. The busy work is bounded: it dies with the
// test, and after a few minutes of processor time in any case.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/util/usable_cores.hpp"
#include "checker_command.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_checker;
using test_support::run_command;
using test_support::scratch_directory;

unsigned cores() {
    return usable_cores();
}

// Busy processes, each the leader of a group of its own, stopped with all it started when the
// test ends.
class BusyMachine : public testing::Test {
protected:
    void SetUp() override {
        for (unsigned i = 0; i < 6 * cores(); ++i) {
            start("while :; do :; done");
        }
        for (unsigned i = 0; i < 2 * cores(); ++i) {
            start("while :; do /bin/true; done");
        }
    }

    void TearDown() override {
        for (const pid_t pid : busy_) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    void start(const char* work) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const rlimit bounded{300, 300};  // seconds of processor time
            setrlimit(RLIMIT_CPU, &bounded);
            execl("/bin/sh", "sh", "-c", work, static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid, pid);
        busy_.push_back(pid);
    }

    std::vector<pid_t> busy_;
};

std::string candidate(const std::string& name) {
    return std::string(PURRVALE_CANDIDATES) + "/" + name;
}

CheckOptions options_for(std::vector<std::string> program, std::size_t sessions) {
    CheckOptions options;
    options.program = std::move(program);
    options.sessions = sessions;
    options.seed = 20261217;
    options.jobs = cores();
    options.sandbox.passed_variables = {"ASAN_OPTIONS", "UBSAN_OPTIONS"};
    options.sandbox.allowed = {fs::path(PURRVALE_DETAILS_ON).parent_path().string()};
    return options;
}

SuiteResult check(const CheckOptions& options) {
    Leftovers leftovers;
    return run_suite(options, leftovers, [](std::size_t, std::size_t) {});
}

SuiteResult check(std::vector<std::string> program, std::size_t sessions) {
    return check(options_for(std::move(program), sessions));
}

void expect_all_agree(const SuiteResult& suite) {
    for (const auto* results : {&suite.named, &suite.random}) {
        for (const CheckResult& result : *results) {
            EXPECT_TRUE(result.judgement.agrees)
                << result.name << ": " << result.judgement.problems.front() << " "
                << result.run.err;
        }
    }
    EXPECT_EQ(suite.random_not_run, 0U);
}

void expect_caught(const SuiteResult& suite, const std::string& check, const std::string& hint) {
    bool found = false;
    for (const CheckResult& result : suite.named) {
        if (result.name == check) {
            found = true;
            EXPECT_FALSE(result.judgement.agrees) << check;
            EXPECT_NE(result.judgement.hint.find(hint), std::string::npos)
                << check << ": " << result.judgement.hint;
        }
    }
    EXPECT_TRUE(found) << check;
    EXPECT_FALSE(suite.all_agree());
}

TEST_F(BusyMachine, TheShopAgreesInEveryNamedCheckAndTwoHundredSessions) {
    const SuiteResult suite = check({PURRVALE_DETAILS_ON}, 200);
    expect_all_agree(suite);
    EXPECT_EQ(suite.random.size(), 200U);
}

TEST_F(BusyMachine, AProgramThatThinksBeforeEachPromptAgrees) {
    expect_all_agree(check({candidate("candidate_slow_prompts")}, 5));
}

// 3 s of processor time before it reads anything: its start, not its timeout.
TEST_F(BusyMachine, AProgramThatWorksBeforeItReadsAgrees) {
    CheckOptions options = options_for({candidate("candidate_slow_start")}, 2);
    options.only = {"the typical visit", "quits at once", "on a terminal: the typical visit",
                    "the pause waits for Enter after quit", random_sessions_name};
    const SuiteResult suite = check(options);
    expect_all_agree(suite);
    EXPECT_EQ(suite.named.size(), 4U);
}

// An interpreter started through a wrapper that takes its time, as a version manager's shim
// does on a busy machine.
TEST_F(BusyMachine, AScriptStartedThroughASlowWrapperAgrees) {
    const std::string interpreter = "/usr/bin/python3";
    if (!fs::exists(interpreter)) {
        GTEST_SKIP() << "no " << interpreter;
    }
    const fs::path folder = scratch_directory("busy-wrapper");
    fs::create_directories(folder);
    std::ofstream(folder / "python3")
        << "#!/bin/sh\nsleep 1.5\nexec " << interpreter << " \"$@\"\n";
    fs::permissions(folder / "python3", fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
    std::ofstream(folder / "shop.py")
        << "import os\nos.execv(\"" << PURRVALE_DETAILS_ON << "\", [\"shop\"])\n";
    expect_all_agree(check({(folder / "python3").string(), (folder / "shop.py").string()}, 5));
    fs::remove_all(folder);
}

// The shop written in Python, started by whatever python3 PATH finds first: often a version
// manager's shim, which forks a dozen processes before the interpreter starts.
TEST_F(BusyMachine, TheShopInPythonAsPathFindsItAgrees) {
    expect_all_agree(check({"python3", std::string(PURRVALE_OTHER_LANGUAGES) + "/shop.py"}, 5));
}

// The shop written in Java: a virtual machine with threads of its own, that compiles as it goes.
TEST_F(BusyMachine, TheShopInJavaAgrees) {
    const fs::path classes = scratch_directory("busy-java");
    fs::create_directories(classes);
    const RunReport built =
        run_command({"/bin/sh", "-c",
                     "command -v javac >/dev/null || exit 77; exec javac -d '" + classes.string() +
                         "' '" + PURRVALE_OTHER_LANGUAGES + "/Shop.java'"},
                    "");
    if (built.end.exit_status == 77) {
        GTEST_SKIP() << "no javac here";
    }
    ASSERT_EQ(built.end.exit_status, 0) << built.err;
    CheckOptions options = options_for({"java", "-cp", classes.string(), "Shop"}, 5);
    options.sandbox.allowed.push_back(classes.string());
    expect_all_agree(check(options));
    fs::remove_all(classes);
}

// Eight students who handed in the same right program, checked side by side as many at a time as
// there are cores, twice with the same seed: each gets the maximum, and the two grade books and
// reports are the same, times aside.
TEST_F(BusyMachine, AClassOfRightProgramsGetsTheMaximumTwiceAlike) {
    const fs::path scratch = scratch_directory("busy-class");
    std::vector<std::string> arguments{
        "--seed",     "11",
        "--sessions", "20",
        "--jobs",     std::to_string(cores()),
        "--allow",    fs::path(PURRVALE_DETAILS_ON).parent_path().string()};
    std::vector<std::string> programs;
    for (int student = 1; student <= 8; ++student) {
        const fs::path folder = scratch / ("student-" + std::to_string(student));
        fs::create_directories(folder);
        fs::copy_file(PURRVALE_DETAILS_ON, folder / "shop");
        programs.push_back((folder / "shop").string());
    }
    const auto grade = [&](const std::string& round) {
        std::vector<std::string> line = arguments;
        line.insert(line.end(), {"--grades", (scratch / (round + ".csv")).string(), "--json",
                                 (scratch / (round + ".json")).string()});
        line.emplace_back("--each");
        line.insert(line.end(), programs.begin(), programs.end());
        const RunReport run = run_checker(line);
        EXPECT_EQ(run.end.exit_status, 0) << run.out << run.err;
    };
    grade("first");
    grade("second");
    const std::string grades = read_file(scratch / "first.csv");
    EXPECT_EQ(grades, read_file(scratch / "second.csv"));
    const auto without_times = [](nlohmann::json report) {
        for (auto& program : report["programs"]) {
            program.erase("seconds");
            program["report"]["summary"].erase("seconds");
            program["report"]["summary"].erase("slowest_seconds");
            program["report"]["summary"].erase("slowest_check");
            for (auto& check : program["report"]["checks"]) {
                check.erase("seconds");
            }
        }
        return report;
    };
    const auto first = nlohmann::json::parse(read_file(scratch / "first.json"));
    const auto second = nlohmann::json::parse(read_file(scratch / "second.json"));
    EXPECT_EQ(without_times(first), without_times(second));
    ASSERT_EQ(first["programs"].size(), 8U);
    for (const auto& program : first["programs"]) {
        EXPECT_EQ(program["points"], program["maximum"]) << program["program"];
    }
    fs::remove_all(scratch);
}

TEST_F(BusyMachine, TheVersionsOnlyATerminalOrTypingShowsWrongAreCaught) {
    expect_caught(check({candidate("candidate_output_held_in_buffer")}, 5),
                  "on a terminal: the typical visit", "held in a buffer");
    expect_caught(check({candidate("candidate_unknown_item_before_amount")}, 5),
                  "on a terminal: an unknown product code, its amount on a line of its own",
                  "a line at a time");
    // And the one that only typing line by line shows wrong.
    expect_caught(check({candidate("candidate_pause_reads_one_character")}, 5),
                  "the pause waits for Enter after quit", "two characters");
}

TEST_F(BusyMachine, TheVersionThatHangsIsCaught) {
    const SuiteResult suite = check({candidate("candidate_hangs_at_pause")}, 20);
    expect_caught(suite, "quits at once", "computes without reading");
}

}  // namespace
}  // namespace purrvale::check
