// Checkers started together on one machine, as teachers run classes side by side and a machine
// takes several shards: each makes its own sandboxes and control groups and runs to the end,
// as root and as a user without root alike.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checker/running/sandbox_protocol_linux.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

constexpr int checkers = 8;

std::string read_file(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Starts a checker on the shop with its output in `output`, as the unprivileged user where asked
// and the caller is root.
pid_t start_checker(int seed, const fs::path& output, bool unprivileged) {
    const fs::path shop = PURRVALE_PROGRAM;
    const std::string seed_text = std::to_string(seed);
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(file, STDOUT_FILENO);
    dup2(file, STDERR_FILENO);
    if (unprivileged && getuid() == 0 &&
        (setgroups(0, nullptr) != 0 ||
         setresgid(sandbox::unprivileged_user, sandbox::unprivileged_user,
                   sandbox::unprivileged_user) != 0 ||
         setresuid(sandbox::unprivileged_user, sandbox::unprivileged_user,
                   sandbox::unprivileged_user) != 0)) {
        _exit(126);
    }
    setenv("TMPDIR", output.parent_path().c_str(), 1);
    execl(PURRVALE_CHECK, PURRVALE_CHECK, "--seed", seed_text.c_str(), "--sessions", "20",
          "--allow", shop.parent_path().c_str(), "--", shop.c_str(), nullptr);
    _exit(127);
}

class ManyCheckers : public testing::TestWithParam<bool> {};

TEST_P(ManyCheckers, StartedTogetherEachRunsToTheEnd) {
    const bool unprivileged = GetParam();
    const fs::path folder =
        fs::temp_directory_path() / ("purrvale-many-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    std::vector<pid_t> started;
    for (int i = 0; i < checkers; ++i) {
        started.push_back(start_checker(i + 1, folder / std::to_string(i), unprivileged));
    }
    for (int i = 0; i < checkers; ++i) {
        int status = 0;
        ASSERT_EQ(waitpid(started[static_cast<std::size_t>(i)], &status, 0),
                  started[static_cast<std::size_t>(i)]);
        const std::string output = read_file(folder / std::to_string(i));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("All agree."), std::string::npos) << output;
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(AsRootAndNot, ManyCheckers, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& run) {
                             return run.param ? "WithoutRoot" : "AsTheCaller";
                         });

}  // namespace
}  // namespace purrvale::check
