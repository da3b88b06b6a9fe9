#pragma once

#include <array>
#include <cstddef>

#include "common/byte_stream.hpp"
#include "common/console_output.hpp"

namespace purrvale {

// Console input, a character at a time through a buffer. Pending output is flushed exactly
// when the buffer is empty and more input must be waited for, so every prompt is visible
// before the program waits and a batch of typed-ahead answers costs no flushes. Once the
// input has ended it stays ended: no later read waits again.
class ConsoleInput {
public:
    static constexpr int end_of_input = -1;

    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): buffer_ is left unset on purpose
    ConsoleInput(ByteSource& source, ConsoleOutput& pending_output)
        : source_(source), pending_output_(pending_output) {}
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;
    ConsoleInput(ConsoleInput&&) = delete;
    ConsoleInput& operator=(ConsoleInput&&) = delete;
    ~ConsoleInput() = default;

    // The next character (0 to 255) without taking it, or end_of_input.
    int peek() {
        if (next_ == filled_ && !refill()) {
            return end_of_input;
        }
        return static_cast<unsigned char>(buffer_[next_]);
    }

    // Takes the character that peek() has just returned.
    void advance() { ++next_; }

private:
    static constexpr std::size_t capacity = std::size_t{16} * 1024;

    bool refill();

    ByteSource& source_;
    ConsoleOutput& pending_output_;
    // Left unset: only the bytes already filled are ever read, and zeroing 16 KiB would cost
    // more than the rest of a typical visit.
    std::array<char, capacity> buffer_;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
};

}  // namespace purrvale
