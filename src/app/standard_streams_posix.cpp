#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "app/standard_streams.hpp"

// The C++ library has no read that returns what has arrived without waiting for a full
// buffer, which typed-ahead answers and prompt-before-wait need, so these use the system's
// read and write.
namespace purrvale {
namespace {

// Another program may have left a descriptor non-blocking (the flag lives on the open file it
// shares with us); then "try again later" means wait until the descriptor is ready. False when
// even waiting fails.
bool wait_until_ready(int descriptor, short events) {
    pollfd ready{descriptor, events, 0};
    for (;;) {
        if (::poll(&ready, 1, -1) >= 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool is_try_again(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

StandardInput::StandardInput() = default;

std::size_t StandardInput::read_some(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, capacity);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno == EINTR) {
            continue;
        }
        if (!is_try_again(errno) || !wait_until_ready(STDIN_FILENO, POLLIN)) {
            return 0;
        }
    }
}

StandardOutput::StandardOutput() = default;

void StandardOutput::write_all(const char* bytes, std::size_t size) {
    while (size != 0) {
        const ssize_t count = ::write(STDOUT_FILENO, bytes, size);
        if (count > 0) {
            bytes += count;
            size -= static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count == 0 || !is_try_again(errno) || !wait_until_ready(STDOUT_FILENO, POLLOUT)) {
            return;
        }
    }
}

}  // namespace purrvale
