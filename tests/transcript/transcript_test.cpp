// Runs the real program once per transcript: the .in file is its standard input, and its
// standard output must equal the expected file byte for byte, with nothing on standard error
// and exit status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> transcript_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PURRVALE_TRANSCRIPTS)) {
        const fs::path& path = entry.path();
        if (path.extension() == ".in" &&
            fs::exists(fs::path(path).replace_extension(PURRVALE_EXPECTED_SUFFIX))) {
            names.push_back(path.stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct RunResult {
    int exit_status = -1;
    std::string out;
    std::string err;
};

RunResult run_program(const fs::path& input) {
    const fs::path out_path =
        fs::temp_directory_path() / ("purrvale-out-" + std::to_string(getpid()));
    const fs::path err_path =
        fs::temp_directory_path() / ("purrvale-err-" + std::to_string(getpid()));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = PURRVALE_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    RunResult result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return result;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, OutputMatchesExactly) {
    const fs::path base = fs::path(PURRVALE_TRANSCRIPTS) / GetParam();
    const RunResult result = run_program(fs::path(base).replace_extension(".in"));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, read_file(fs::path(base).replace_extension(PURRVALE_EXPECTED_SUFFIX)));
}

INSTANTIATE_TEST_SUITE_P(Runs, Transcript, ::testing::ValuesIn(transcript_names()),
                         [](const auto& test_case) { return test_case.param; });

}  // namespace
