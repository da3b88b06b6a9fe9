#include "app/standard_streams.hpp"

#include <unistd.h>

#include <cerrno>

// The C++ library has no read that returns what has arrived without waiting for a full
// buffer, which typed-ahead answers and prompt-before-wait need, so these use the system's
// read and write.
namespace purrvale {

std::size_t StandardInput::read_some(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, capacity);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

void StandardOutput::write_all(const char* bytes, std::size_t size) {
    while (size != 0) {
        const ssize_t count = ::write(STDOUT_FILENO, bytes, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
}

}  // namespace purrvale
