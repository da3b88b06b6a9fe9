#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace purrvale::testing {

// What the system shows of a process's waits.
struct InputWait {
    bool reading_input = false;  // asleep in a read of its standard input now
    std::uint64_t reads = 0;     // the reads it has finished, in all
};

// None where the system does not show it; a process that has gone reads nothing.
std::optional<InputWait> input_wait(pid_t pid);

}  // namespace purrvale::testing
