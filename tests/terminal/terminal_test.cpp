// The real program typed to as a person would: on a pseudo-terminal, line by line, and through
// plain pipes by a driver that answers only after it has read the prompt. A prompt that is not
// on the screen before the program waits makes these tests time out and fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "input_wait.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Only where the system does not show what the program waits for: there, how long a wait for
// its output lasts. Generous, since sanitizer builds on a busy machine are slow.
constexpr auto patience = 20s;
constexpr std::string_view command_prompt =
    "Enter A to add to order, D to delete, C to go to checkout, or Q to quit: ";
constexpr std::string_view add_prompt =
    "Enter product code: F)ood, L)itter, T)oy and amount to order: ";
constexpr std::string_view payment_prompt = "How much do you want to pay each month? ";
constexpr std::string_view closing = "Press Enter to end.";

class Session {
public:
    // The program on a new pseudo-terminal, in the terminal's usual line mode but without echo,
    // so the screen shows only what the program writes.
    static Session on_terminal() {
        Session session;
        const pid_t pid = forkpty(&session.to_program_, nullptr, nullptr, nullptr);
        if (pid < 0) {
            ADD_FAILURE() << "no pseudo-terminal for the program: " << std::strerror(errno)
                          << " (is /dev/pts mounted?)";
            return session;
        }
        if (pid == 0) {
            termios settings{};
            tcgetattr(STDIN_FILENO, &settings);
            settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &settings);
            execl(PURRVALE_PROGRAM, PURRVALE_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        session.pid_ = pid;
        session.from_program_ = session.to_program_;
        return session;
    }

    // The program with its standard input, output and error on three pipes.
    static Session on_pipes() {
        int input[2];
        int output[2];
        int errors[2];
        if (pipe(input) != 0 || pipe(output) != 0 || pipe(errors) != 0) {
            return {};
        }
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            dup2(errors[1], STDERR_FILENO);
            for (const int fd : {input[0], input[1], output[0], output[1], errors[0], errors[1]}) {
                close(fd);
            }
            execl(PURRVALE_PROGRAM, PURRVALE_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        close(errors[1]);
        Session session;
        session.pid_ = pid;
        session.to_program_ = input[1];
        session.from_program_ = output[0];
        session.errors_ = errors[0];
        return session;
    }

    Session(Session&& other) noexcept { *this = std::move(other); }
    Session& operator=(Session&& other) noexcept {
        std::swap(pid_, other.pid_);
        std::swap(to_program_, other.to_program_);
        std::swap(from_program_, other.from_program_);
        std::swap(errors_, other.errors_);
        std::swap(screen_, other.screen_);
        std::swap(seen_, other.seen_);
        return *this;
    }
    ~Session() {
        if (pid_ > 0 && !exit_status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int fd :
             {to_program_, from_program_ == to_program_ ? -1 : from_program_, errors_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    bool started() const { return pid_ > 0; }

    void type(std::string_view keys) {
        // Counted before the keys go, so that a wait seen later is one after the program took
        // them: a read asleep when they are typed ends with them, and the next one waits anew.
        const auto wait = purrvale::testing::input_wait(pid_);
        reads_when_typed_ = wait ? wait->reads : 0;
        ASSERT_EQ(write(to_program_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads the program's output until `text` appears after what earlier waits have seen; false
    // once the program has ended, or waits for input, without writing it. Where the system does
    // not show what the program waits for, false after `patience`.
    bool wait_for(std::string_view text) {
        const auto deadline = Clock::now() + patience;
        for (;;) {
            if (found(text)) {
                return true;
            }
            if (stopped_writing(deadline)) {
                read_what_is_there();  // all it wrote before it began to wait
                return found(text);
            }
            read_more(Clock::now() + 20ms);  // a poll interval, which changes no verdict
        }
    }

    // Whether the program, its output read meanwhile, waits for input rather than ending.
    bool waits_for_input() {
        for (;;) {
            if (exited()) {
                return false;
            }
            const std::optional<bool> waits = waits_since_typed();
            if (!waits) {
                return still_running_after(300ms);
            }
            if (*waits) {
                return true;
            }
            read_more(Clock::now() + 5ms);  // a poll interval, which changes no verdict
        }
    }

    // Whether the program is still waiting after `delay`, with all its output read meanwhile.
    bool still_running_after(std::chrono::milliseconds delay) {
        const auto until = Clock::now() + delay;
        while (Clock::now() < until) {
            if (exited()) {
                return false;
            }
            read_more(std::min(until, Clock::now() + 20ms));
        }
        return !exited();
    }

    // The exit status once the program has ended by itself, or -1 if it waits for input instead.
    int exit_status() {
        const auto deadline = Clock::now() + patience;
        while (!exited()) {
            // Stopped writing because it has just ended is no wait for input.
            if (stopped_writing(deadline) && !exited()) {
                return -1;
            }
            read_more(Clock::now() + 20ms);  // a poll interval, which changes no verdict
        }
        read_what_is_there();
        return WIFEXITED(*exit_status_) ? WEXITSTATUS(*exit_status_)
                                        : 128 + WTERMSIG(*exit_status_);
    }

    std::string errors() {
        std::string text;
        char buffer[512];
        for (ssize_t count; (count = read(errors_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

    const std::string& screen() const { return screen_; }

private:
    Session() = default;

    bool found(std::string_view text) {
        const std::size_t at = screen_.find(text, seen_);
        if (at == std::string::npos) {
            return false;
        }
        seen_ = at + text.size();
        return true;
    }

    // The program will write nothing more by itself: it has ended, or waits for input; or,
    // where the system does not show that, `deadline` has passed.
    bool stopped_writing(Clock::time_point deadline) {
        if (exited()) {
            return true;
        }
        return waits_since_typed().value_or(Clock::now() >= deadline);
    }

    // Whether the program waits for input, having taken all that was typed; none where the
    // system does not show it.
    std::optional<bool> waits_since_typed() const {
        const auto wait = purrvale::testing::input_wait(pid_);
        if (!wait) {
            return std::nullopt;
        }
        return wait->reading_input && wait->reads > reads_when_typed_;
    }

    // What the program has written and this side has not read yet, without waiting for more.
    void read_what_is_there() {
        char buffer[4096];
        pollfd ready{from_program_, POLLIN, 0};
        while (from_program_ >= 0 && poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
            const ssize_t count = read(from_program_, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            screen_.append(buffer, static_cast<std::size_t>(count));
        }
    }

    bool exited() {
        if (pid_ <= 0) {
            return true;  // it never started
        }
        if (!exit_status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exit_status_ = status;
            }
        }
        return exit_status_.has_value();
    }

    bool read_more(Clock::time_point deadline) {
        if (from_program_ < 0) {
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) {
            return false;
        }
        pollfd ready{from_program_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t count = read(from_program_, buffer, sizeof buffer);
        if (count <= 0) {
            // The program has closed its side; give it a moment to be reaped.
            usleep(1000);
            return false;
        }
        screen_.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    pid_t pid_ = -1;
    int to_program_ = -1;
    int from_program_ = -1;
    int errors_ = -1;
    std::string screen_;
    std::size_t seen_ = 0;
    std::optional<int> exit_status_;
    std::uint64_t reads_when_typed_ = 0;
};

class Typing : public ::testing::Test {
protected:
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

// The typical visit, one line at a time, each typed only once its prompt is on the screen.
void type_typical_visit(Session& program) {
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for("Welcome to Purrvale Online."));
    ASSERT_TRUE(program.wait_for(command_prompt));
    program.type("a\n");
    ASSERT_TRUE(program.wait_for(add_prompt));
    program.type("f 2\n");
    ASSERT_TRUE(program.wait_for("Order total is $  7.00."));
    ASSERT_TRUE(program.wait_for(command_prompt));
    program.type("a t 1\n");
    ASSERT_TRUE(program.wait_for(add_prompt));
    ASSERT_TRUE(program.wait_for("Order total is $ 11.00."));
    ASSERT_TRUE(program.wait_for(command_prompt));
    program.type("c\n");
    ASSERT_TRUE(program.wait_for("Minimum monthly payment is $3.00."));
    ASSERT_TRUE(program.wait_for(payment_prompt));
    program.type("5\n");
    ASSERT_TRUE(program.wait_for("You will have to make 3 payment(s)."));
    ASSERT_TRUE(program.wait_for(closing));
    ASSERT_TRUE(program.waits_for_input());
    program.type("\n");
    EXPECT_EQ(program.exit_status(), 0);
}

TEST_F(Typing, EachPromptIsOnTheTerminalBeforeTheProgramWaits) {
    Session program = Session::on_terminal();
    type_typical_visit(program);
}

TEST_F(Typing, APipeDriverThatAnswersEachPromptNeverDeadlocks) {
    Session program = Session::on_pipes();
    type_typical_visit(program);
    EXPECT_EQ(program.errors(), "");
}

TEST_F(Typing, AnOrderTypedAheadOnOneLineRunsThroughWithoutWaiting) {
    Session program = Session::on_terminal();
    ASSERT_TRUE(program.wait_for(command_prompt));
    program.type("a f 2 a t 1 c\n");
    ASSERT_TRUE(program.wait_for("Order total is $  7.00."));
    ASSERT_TRUE(program.wait_for("Order total is $ 11.00."));
    ASSERT_TRUE(program.wait_for("Order total is $ 11.00."));
    ASSERT_TRUE(program.wait_for(payment_prompt));
    program.type("1 5\n");
    ASSERT_TRUE(program.wait_for("Enter new value for monthly payment: "));
    ASSERT_TRUE(program.wait_for("You will have to make 3 payment(s)."));
    ASSERT_TRUE(program.wait_for(closing));
    program.type("\n");
    EXPECT_EQ(program.exit_status(), 0);
}

TEST_F(Typing, TheClosingPauseWaitsForEnterAfterQuit) {
    Session program = Session::on_terminal();
    ASSERT_TRUE(program.wait_for(command_prompt));
    program.type("q\n");
    ASSERT_TRUE(program.wait_for(closing));
    EXPECT_TRUE(program.waits_for_input());
    program.type("\n");
    EXPECT_EQ(program.exit_status(), 0);
}

TEST_F(Typing, TheClosingPauseTakesWhatFollowsQuitOnTheSameLine) {
    Session program = Session::on_terminal();
    ASSERT_TRUE(program.wait_for(command_prompt));
    program.type("qx\n");
    ASSERT_TRUE(program.wait_for(closing));
    EXPECT_EQ(program.exit_status(), 0);
}

TEST_F(Typing, EndOfInputAtAnyPromptEndsTheProgram) {
    {
        Session program = Session::on_terminal();
        ASSERT_TRUE(program.wait_for(command_prompt));
        program.type("\x04");  // Ctrl-D at the start of a line: the end of input
        ASSERT_TRUE(program.wait_for("Order cancelled.  Please visit Purrvale again."));
        ASSERT_TRUE(program.wait_for(closing));
        EXPECT_EQ(program.exit_status(), 0);
    }
    {
        Session program = Session::on_terminal();
        ASSERT_TRUE(program.wait_for(command_prompt));
        program.type("a f 2 c\n");
        ASSERT_TRUE(program.wait_for(payment_prompt));
        program.type("\x04");
        ASSERT_TRUE(program.wait_for(closing));
        EXPECT_EQ(program.exit_status(), 0);
    }
}

}  // namespace
