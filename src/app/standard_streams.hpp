#pragma once

#include <cstddef>

#include "common/byte_stream.hpp"

namespace purrvale {

// The process's standard input, read as it arrives: a terminal hands over a line at a time,
// a pipe whatever has been written so far. A read error counts as the end of input.
class StandardInput final : public ByteSource {
public:
    std::size_t read_some(char* buffer, std::size_t capacity) override;
};

// The process's standard output. Write errors drop the rest of the text.
class StandardOutput final : public ByteSink {
public:
    void write_all(const char* bytes, std::size_t size) override;
};

}  // namespace purrvale
