/*
 * Refill runs only when the buffer is used up, so output is flushed just before each wait.
 */
#include "common/console_input.hpp"

namespace purrvale {

bool ConsoleInput::refill() {
    if (ended_) {
        return false;
    }
    pending_output_.flush();
    filled_ = source_.read_some(buffer_.data(), buffer_.size());
    next_ = 0;
    ended_ = filled_ == 0;
    return !ended_;
}

}  // namespace purrvale
