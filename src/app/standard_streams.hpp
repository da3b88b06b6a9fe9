#pragma once

#include <cstddef>

#include "common/byte_stream.hpp"

namespace purrvale {

// The process's standard input, read as it arrives: a terminal hands over a line at a time,
// a pipe whatever has been written so far. A descriptor left non-blocking is waited on; any
// other read error counts as the end of input. On Windows it is read in text mode.
class StandardInput final : public ByteSource {
public:
    StandardInput();
    std::size_t read_some(char* buffer, std::size_t capacity) override;
};

// The process's standard output. A descriptor left non-blocking is waited on; any other write
// error drops the rest of the text. On Windows it is written in text mode.
class StandardOutput final : public ByteSink {
public:
    StandardOutput();
    void write_all(const char* bytes, std::size_t size) override;
};

}  // namespace purrvale
