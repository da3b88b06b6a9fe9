#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/byte_stream.hpp"

namespace purrvale {

// Input from memory, handed over at most `chunk` bytes per read, as a terminal hands over
// a line at a time. Counts its reads, so a test can see when the program would have waited.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view text, std::size_t chunk = 4096)
        : text_(text), chunk_(chunk) {}

    std::size_t read_some(char* buffer, std::size_t capacity) override {
        ++reads_;
        const std::size_t count = std::min({capacity, chunk_, text_.size() - next_});
        std::copy_n(text_.data() + next_, count, buffer);
        next_ += count;
        return count;
    }

    std::size_t reads() const { return reads_; }
    std::size_t unread() const { return text_.size() - next_; }

private:
    std::string text_;
    std::size_t chunk_;
    std::size_t next_ = 0;
    std::size_t reads_ = 0;
};

class MemorySink final : public ByteSink {
public:
    void write_all(const char* bytes, std::size_t size) override {
        text_.append(bytes, size);
        ++writes_;
    }

    const std::string& text() const { return text_; }
    std::size_t writes() const { return writes_; }

private:
    std::string text_;
    std::size_t writes_ = 0;
};

}  // namespace purrvale
