#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace purrvale {

// The text of one formatted number, built from its last character to its first, so that no
// conversion needs the C library's formatting or a heap.
class NumberText {
public:
    static constexpr std::size_t capacity = 32;

    std::string_view view() const { return {chars_.data() + first_, capacity - first_}; }
    std::size_t size() const { return capacity - first_; }

    void push_front(char c) { chars_[--first_] = c; }

    void push_front_digits(std::uint64_t value) {
        do {
            push_front(static_cast<char>('0' + value % 10));
            value /= 10;
        } while (value != 0);
    }

    // A minimum field width, as in "%3d": blanks on the left, longer text left whole.
    void pad_to(std::size_t width) {
        while (size() < width && first_ > 0) {
            push_front(' ');
        }
    }

private:
    std::array<char, capacity> chars_{};
    std::size_t first_ = capacity;
};

// Magnitude of a signed value, valid for the most negative one too.
constexpr std::uint64_t magnitude_of(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// A signed decimal integer in at least `min_width` characters, as "%d" and "%3d" write it.
inline NumberText integer_text(std::int64_t value, std::size_t min_width) {
    NumberText text;
    text.push_front_digits(magnitude_of(value));
    if (value < 0) {
        text.push_front('-');
    }
    text.pad_to(min_width);
    return text;
}

}  // namespace purrvale
