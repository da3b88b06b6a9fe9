/*
 * Checks the console layer. ConsoleOutput holds written text until ConsoleInput has to wait on its
 * byte source, and only then flushes the pending text, so a prompt shows before the wait.
 * Characters already buffered are handed out with no flush. Other tests check that end of input is
 * remembered rather than asked for again, that reads span buffer refills, which bytes count as
 * white space, and that output larger than its buffer keeps its order.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/char_reader.hpp"
#include "common/console_input.hpp"
#include "common/console_output.hpp"
#include "common/memory_console.hpp"
#include "common/memory_streams.hpp"

namespace purrvale {
namespace {

// Hands over one line per read, like a terminal, and records what had been written out by
// the time each read would have waited.
class TypedLines final : public ByteSource {
public:
    TypedLines(std::vector<std::string> lines, const MemorySink& screen)
        : lines_(std::move(lines)), screen_(screen) {}

    // Snapshots the sink before handing anything over, so each entry shows what a user would have
    // seen while the read blocked. Once the lines run out, every call returns 0, the end of input.
    std::size_t read_some(char* buffer, std::size_t capacity) override {
        screen_at_each_wait.push_back(screen_.text());
        if (next_ == lines_.size()) {
            return 0;
        }
        const std::string& line = lines_[next_++];
        const std::size_t count = std::min(capacity, line.size());
        line.copy(buffer, count);
        return count;
    }

    std::vector<std::string> screen_at_each_wait;

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    // Held by reference, so the MemorySink passed in must outlive this source.
    const MemorySink& screen_;
};

TEST(ConsoleInput, FlushesPendingOutputOnlyWhenItMustWait) {
    MemorySink screen;
    TypedLines typed({"a b\n", "c\n"}, screen);
    {
        ConsoleOutput out(screen);
        ConsoleInput in(typed, out);
        out.write("first? ");
        EXPECT_EQ(read_nonblank_char(in), 'a');
        out.write("second? ");  // answered by the typed-ahead 'b': no wait, so no flush
        EXPECT_EQ(read_nonblank_char(in), 'b');
        out.write("third? ");
        EXPECT_EQ(read_nonblank_char(in), 'c');
        out.write("fourth? ");
        EXPECT_EQ(read_nonblank_char(in), std::nullopt);
        out.write("bye");
        EXPECT_EQ(screen.text(), "first? second? third? fourth? ");
    }
    // Three waits, not four. 'b' came from the line already read, so 'second? ' only reached the
    // screen with the flush before the third read.
    EXPECT_EQ(typed.screen_at_each_wait,
              (std::vector<std::string>{"first? ", "first? second? third? ",
                                        "first? second? third? fourth? "}));
    // 'bye' was never followed by a wait, so it reaches the sink only once the ConsoleOutput is
    // gone at the end of the block. That makes four writes in all.
    EXPECT_EQ(screen.text(), "first? second? third? fourth? bye");
    EXPECT_EQ(screen.writes(), 4U);
}

TEST(ConsoleInput, EndOfInputIsFinal) {
    MemoryConsole console("x", 1);
    EXPECT_EQ(read_char(console.in), 'x');
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(read_char(console.in), std::nullopt);
        EXPECT_EQ(read_nonblank_char(console.in), std::nullopt);
        skip_line(console.in);
    }
    // Two source reads: one for 'x' and one that found the end. The nine later calls are answered
    // without asking the source again.
    EXPECT_EQ(console.source.reads(), 2U);
}

TEST(ConsoleInput, ReadsAcrossBufferRefills) {
    std::string typed(100'000, ' ');
    typed += "z\n";
    MemoryConsole console(typed, 7);
    EXPECT_EQ(read_nonblank_char(console.in), 'z');
    EXPECT_EQ(console.unread(), "\n");
}

TEST(CharReader, NonblankCharPassesOverExactlyTheConsoleWhiteSpace) {
    MemoryConsole console(" \t\n\v\f\r\xa0 \x1b.");
    EXPECT_EQ(read_nonblank_char(console.in), '\xa0');
    EXPECT_EQ(read_nonblank_char(console.in), '\x1b');
    EXPECT_EQ(read_char(console.in), '.');
}

TEST(CharReader, SkipLineDropsThroughTheLineEnd) {
    MemoryConsole console("abc def\nnext");
    skip_line(console.in);
    EXPECT_EQ(console.unread(), "next");
}

TEST(ConsoleOutput, KeepsOrderWhenTextIsLargerThanTheBuffer) {
    MemoryConsole console("");
    const std::string big(40'000, 'b');
    console.out.write("start ");
    console.out.write(big);
    console.out.write(" end");
    EXPECT_EQ(console.written(), "start " + big + " end");
}

}  // namespace
}  // namespace purrvale
