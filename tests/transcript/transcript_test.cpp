// Runs the real program once per transcript: the .in file is its standard input, and its
// standard output must equal the expected file byte for byte, with nothing on standard error
// and exit status 0. The Windows program runs under a launcher (Wine); there each "\n" of the
// expected file is written as CR LF, and NAME.windows.on.out (or .off.out) replaces the
// common expected file where text mode changes what the program does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr bool on_windows = PURRVALE_WINDOWS != 0;
const std::string expected_suffix = std::string(".") + PURRVALE_DETAILS + ".out";
const std::string windows_suffix = std::string(".windows.") + PURRVALE_DETAILS + ".out";

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

fs::path transcript_path(const std::string& name, const std::string& suffix) {
    return fs::path(PURRVALE_TRANSCRIPTS) / (name + suffix);
}

std::vector<std::string> transcript_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PURRVALE_TRANSCRIPTS)) {
        const fs::path& path = entry.path();
        const std::string name = path.stem().string();
        if (path.extension() == ".in" && fs::exists(transcript_path(name, expected_suffix))) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string expected_output(const std::string& name) {
    if (!on_windows) {
        return read_file(transcript_path(name, expected_suffix));
    }
    const fs::path own = transcript_path(name, windows_suffix);
    const std::string text =
        read_file(fs::exists(own) ? own : transcript_path(name, expected_suffix));
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

struct RunResult {
    int exit_status = -1;
    std::string out;
    std::string err;
};

RunResult run_program(const fs::path& input) {
    const std::string id = std::to_string(getpid());
    const fs::path out_path = fs::temp_directory_path() / ("purrvale-out-" + id);
    const fs::path err_path = fs::temp_directory_path() / ("purrvale-err-" + id);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string launcher = PURRVALE_LAUNCHER;
    std::string program = PURRVALE_PROGRAM;
    std::vector<char*> argv;
    if (!launcher.empty()) {
        argv.push_back(launcher.data());
    }
    argv.push_back(program.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    RunResult result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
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

// Wine can still fail a run on its own: with a non-zero status and nothing on either stream,
// when the program always writes its heading first, or with its client's error on standard
// error, which the program never writes to. Such a run is tried again, and the log says so; a
// program that fails like that every time still fails.
bool wine_failed(const RunResult& result) {
    const bool silent = result.out.empty() && result.err.empty();
    const bool client_error = result.err.rfind("wine client error:", 0) == 0;
    return on_windows && result.exit_status != 0 && (silent || client_error);
}

RunResult run_transcript(const fs::path& input) {
    RunResult result = run_program(input);
    constexpr int wine_retries = 2;
    for (int retry = 0; retry < wine_retries && wine_failed(result); ++retry) {
        std::cerr << "Wine failed the run with status " << result.exit_status << " ("
                  << (result.err.empty() ? "no output"
                                         : result.err.substr(0, result.err.find('\n')))
                  << "); running it again.\n";
        result = run_program(input);
    }
    return result;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, OutputMatchesExactly) {
    const RunResult result = run_transcript(transcript_path(GetParam(), ".in"));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, expected_output(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Runs, Transcript, ::testing::ValuesIn(transcript_names()),
                         [](const auto& test_case) { return test_case.param; });

}  // namespace
