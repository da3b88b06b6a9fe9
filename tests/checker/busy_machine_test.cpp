// The checker on a machine kept busy by other work, as a teacher's laptop is: every program gets
// the verdict it gets on an idle machine, since runs are judged by what their processes do, not
// by the clock. The busy work is bounded: it dies with the test, and after a few minutes of
// processor time in any case.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "checker/check_suite.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// Busy processes, twice as many as there are cores, each stopped when the test ends.
class BusyMachine : public testing::Test {
protected:
    void SetUp() override {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < 2 * cores; ++i) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                const rlimit bounded{300, 300};  // seconds of processor time
                setrlimit(RLIMIT_CPU, &bounded);
                execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
                _exit(127);
            }
            busy_.push_back(pid);
        }
    }

    void TearDown() override {
        for (const pid_t pid : busy_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> busy_;
};

std::string candidate(const std::string& name) {
    return std::string(PURRVALE_CANDIDATES) + "/" + name;
}

SuiteResult check(std::vector<std::string> program, std::size_t sessions) {
    CheckOptions options;
    options.program = std::move(program);
    options.sessions = sessions;
    options.seed = 20261217;
    options.jobs = 2;
    options.sandbox.passed_variables = {"ASAN_OPTIONS", "UBSAN_OPTIONS"};
    options.sandbox.allowed = {fs::path(PURRVALE_DETAILS_ON).parent_path().string()};
    RunningGroups groups;
    return run_suite(options, groups, [](std::size_t, std::size_t) {});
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

TEST_F(BusyMachine, TheShopAgrees) {
    expect_all_agree(check({PURRVALE_DETAILS_ON}, 40));
}

TEST_F(BusyMachine, AProgramThatThinksBeforeEachPromptAgrees) {
    expect_all_agree(check({candidate("candidate_slow_prompts")}, 5));
}

// An interpreter started through a wrapper that takes its time, as a version manager's shim
// does on a busy machine.
TEST_F(BusyMachine, AScriptStartedThroughASlowWrapperAgrees) {
    const std::string interpreter = "/usr/bin/python3";
    if (!fs::exists(interpreter)) {
        GTEST_SKIP() << "no " << interpreter;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("purrvale-busy-" + std::to_string(getpid()));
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
    expect_caught(suite, "quits at once", "closing pause");
}

}  // namespace
}  // namespace purrvale::check
