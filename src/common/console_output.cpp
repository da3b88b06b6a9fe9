/*
 * Holds text in a fixed buffer and hands it to the sink in as few calls as it can.
 */
#include "common/console_output.hpp"

#include <cstring>

namespace purrvale {

void ConsoleOutput::write(std::string_view text) {
    // Text that does not fit flushes first, which keeps the order; text larger than the whole
    // buffer then goes to the sink directly.
    if (text.size() > capacity - used_) {
        flush();
        if (text.size() > capacity) {
            sink_.write_all(text.data(), text.size());
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
}

void ConsoleOutput::flush() {
    if (used_ != 0) {
        sink_.write_all(buffer_.data(), used_);
        used_ = 0;
    }
}

}  // namespace purrvale
