#pragma once

#include <cstddef>

namespace purrvale {

// Where console input comes from: the process's standard input, or memory in tests.
class ByteSource {
public:
    // Waits until at least one byte is there, stores up to `capacity` bytes and returns how
    // many; 0 means the input has ended.
    virtual std::size_t read_some(char* buffer, std::size_t capacity) = 0;

    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    ByteSource(ByteSource&&) = delete;
    ByteSource& operator=(ByteSource&&) = delete;
    virtual ~ByteSource() = default;
};

// Where console output goes. Write errors are not reported: the dialogue goes on regardless.
class ByteSink {
public:
    virtual void write_all(const char* bytes, std::size_t size) = 0;

    ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    ByteSink(ByteSink&&) = delete;
    ByteSink& operator=(ByteSink&&) = delete;
    virtual ~ByteSink() = default;
};

}  // namespace purrvale
