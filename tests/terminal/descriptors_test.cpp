// The real program on the descriptors other programs may hand it: pipes left non-blocking by
// a parent that shares them, a directory as standard input, output that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string expected_transcript(const std::string& name) {
    return read_file(std::string(PURRVALE_TRANSCRIPTS) + "/" + name + "." + PURRVALE_DETAILS +
                     ".out");
}

struct Pipe {
    Pipe() {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        read_end = ends[0];
        write_end = ends[1];
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read_end >= 0) {
            close(read_end);
            read_end = -1;
        }
    }
    void close_write() {
        if (write_end >= 0) {
            close(write_end);
            write_end = -1;
        }
    }
    int read_end = -1;
    int write_end = -1;
};

void set_non_blocking(int descriptor) {
    ASSERT_EQ(fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK), 0);
}

// Starts the program on the given descriptors, with SIGPIPE at its default as a shell leaves
// it; every other descriptor of this process is left out.
pid_t start_program(int input, int output, int errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    for (int descriptor = 3; descriptor < 64; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) >= 0) {
            posix_spawn_file_actions_addclose(&actions, descriptor);
        }
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    char program[] = PURRVALE_PROGRAM;
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program, &actions, &attributes, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The exit status, 128 + the signal for a program that a signal ended. A program that never
// ends runs the test into its timeout: the wait is on its state, never on the clock.
int wait_for_end(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Everything until the writer closes its end; the descriptor may be non-blocking.
std::string read_all(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd ready{descriptor, POLLIN, 0};
        if (poll(&ready, 1, 20000) <= 0) {
            ADD_FAILURE() << "no end of output within 20 s";
            return text;
        }
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count == 0) {
            return text;
        }
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
    }
}

void write_all(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(descriptor, text.data() + written, text.size() - written);
        ASSERT_GT(count, 0);
        written += static_cast<std::size_t>(count);
    }
}

struct RunResult {
    int exit_status = -1;
    std::string out;
    std::string err;
};

// The program with `typed` as its whole input, from a file, and its output to a file.
RunResult run_on_files(const std::string& typed) {
    char input_path[] = "/tmp/purrvale-in-XXXXXX";
    char output_path[] = "/tmp/purrvale-out-XXXXXX";
    const int input = mkstemp(input_path);
    const int output = mkstemp(output_path);
    write_all(input, typed);
    lseek(input, 0, SEEK_SET);
    Pipe errors;
    RunResult run;
    const pid_t pid = start_program(input, output, errors.write_end);
    errors.close_write();
    run.err = read_all(errors.read_end);
    run.exit_status = wait_for_end(pid);
    run.out = read_file(output_path);
    close(input);
    close(output);
    unlink(input_path);
    unlink(output_path);
    return run;
}

class Descriptors : public ::testing::Test {
protected:
    // A program that ends early must fail the test, not end it.
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

std::string batch_of_statements(int count) {
    std::string typed;
    for (int i = 0; i < count; ++i) {
        typed += "a f 1\n";
    }
    return typed + "q\n\n";
}

TEST_F(Descriptors, NonBlockingInputAnsweredLateStillGivesTheWholeVisit) {
    Pipe input;
    Pipe output;
    Pipe errors;
    set_non_blocking(input.read_end);
    const pid_t pid = start_program(input.read_end, output.write_end, errors.write_end);
    input.close_read();
    output.close_write();
    errors.close_write();

    // The program finds no input, and must wait for it: a pause that makes the case likely and
    // changes no verdict.
    std::this_thread::sleep_for(300ms);
    for (const char* line : {"a\n", "f 2\n", "a t 1\n", "c\n"}) {
        write_all(input.write_end, line);
        std::this_thread::sleep_for(50ms);
    }
    write_all(input.write_end, "5\n\n");
    EXPECT_EQ(read_all(output.read_end), expected_transcript("typical_run"));
    EXPECT_EQ(read_all(errors.read_end), "");
    EXPECT_EQ(wait_for_end(pid), 0);
}

TEST_F(Descriptors, NonBlockingOutputReadLateReceivesEveryByte) {
    const std::string typed = batch_of_statements(3000);
    const RunResult on_files = run_on_files(typed);
    ASSERT_EQ(on_files.exit_status, 0);
    ASSERT_GT(on_files.out.size(), std::size_t{200000});  // far more than a pipe holds

    char input_path[] = "/tmp/purrvale-in-XXXXXX";
    const int input = mkstemp(input_path);
    write_all(input, typed);
    lseek(input, 0, SEEK_SET);
    Pipe output;
    Pipe errors;
    set_non_blocking(output.write_end);
    const pid_t pid = start_program(input, output.write_end, errors.write_end);
    output.close_write();
    errors.close_write();

    // The pipe fills, and the program must wait for room: as above, a pause, not a verdict.
    std::this_thread::sleep_for(300ms);
    const std::string out = read_all(output.read_end);
    EXPECT_EQ(out.size(), on_files.out.size());
    EXPECT_TRUE(out == on_files.out);
    EXPECT_EQ(read_all(errors.read_end), "");
    EXPECT_EQ(wait_for_end(pid), 0);
    close(input);
    unlink(input_path);
}

TEST_F(Descriptors, ADirectoryAsInputEndsTheInputAsTheEndOfInputDoes) {
    const RunResult empty = run_on_files("");
    ASSERT_EQ(empty.exit_status, 0);
    const int directory = open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    Pipe output;
    Pipe errors;
    const pid_t pid = start_program(directory, output.write_end, errors.write_end);
    close(directory);
    output.close_write();
    errors.close_write();
    EXPECT_EQ(read_all(output.read_end), empty.out);
    EXPECT_EQ(read_all(errors.read_end), "");
    EXPECT_EQ(wait_for_end(pid), 0);
}

TEST_F(Descriptors, OutputThatCannotBeWrittenNeverHangsTheProgram) {
    const std::string typed = batch_of_statements(3000);
    char input_path[] = "/tmp/purrvale-in-XXXXXX";
    const int input = mkstemp(input_path);
    write_all(input, typed);

    // A full device: the output is dropped and the visit runs to its end.
    {
        lseek(input, 0, SEEK_SET);
        const int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        Pipe errors;
        const pid_t pid = start_program(input, full, errors.write_end);
        close(full);
        errors.close_write();
        EXPECT_EQ(read_all(errors.read_end), "");
        EXPECT_EQ(wait_for_end(pid), 0);
    }
    // A pipe nobody reads, also non-blocking: the platform's default for SIGPIPE ends it.
    for (const bool non_blocking : {false, true}) {
        lseek(input, 0, SEEK_SET);
        Pipe output;
        Pipe errors;
        if (non_blocking) {
            set_non_blocking(output.write_end);
        }
        output.close_read();
        const pid_t pid = start_program(input, output.write_end, errors.write_end);
        output.close_write();
        errors.close_write();
        EXPECT_EQ(read_all(errors.read_end), "");
        EXPECT_EQ(wait_for_end(pid), 128 + SIGPIPE) << "non-blocking: " << non_blocking;
    }
    close(input);
    unlink(input_path);
}

}  // namespace
