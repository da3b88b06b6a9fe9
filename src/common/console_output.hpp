#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/byte_stream.hpp"

namespace purrvale {

// Buffered console output. Text is held until `flush`, which the console input calls just
// before it has to wait for more input, and which the destructor calls at exit; a full buffer
// is handed on early so memory stays bounded.
class ConsoleOutput {
public:
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): buffer_ is left unset on purpose
    explicit ConsoleOutput(ByteSink& sink) : sink_(sink) {}
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;
    ConsoleOutput(ConsoleOutput&&) = delete;
    ConsoleOutput& operator=(ConsoleOutput&&) = delete;
    ~ConsoleOutput() { flush(); }

    void write(std::string_view text);
    void flush();

private:
    static constexpr std::size_t capacity = std::size_t{16} * 1024;

    ByteSink& sink_;
    // Left unset: only the bytes already filled are ever read, and zeroing 16 KiB would cost
    // more than the rest of a typical visit.
    std::array<char, capacity> buffer_;
    std::size_t used_ = 0;
};

}  // namespace purrvale
