#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "app/standard_streams.hpp"

// Text mode, as on any Windows console program: a CR LF pair is read as "\n", Ctrl-Z ends the
// input, and each "\n" written goes out as CR LF.
namespace purrvale {
namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr std::size_t largest_transfer = std::size_t{1} << 30;

unsigned int transfer_size(std::size_t size) {
    return static_cast<unsigned int>(std::min(size, largest_transfer));
}

}  // namespace

StandardInput::StandardInput() {
    _setmode(standard_input, _O_TEXT);
}

std::size_t StandardInput::read_some(char* buffer, std::size_t capacity) {
    const int count = _read(standard_input, buffer, transfer_size(capacity));
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

StandardOutput::StandardOutput() {
    _setmode(standard_output, _O_TEXT);
}

void StandardOutput::write_all(const char* bytes, std::size_t size) {
    while (size != 0) {
        const int count = _write(standard_output, bytes, transfer_size(size));
        if (count <= 0) {
            return;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
}

}  // namespace purrvale
