#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/char_reader.hpp"
#include "common/console_input.hpp"
#include "common/console_output.hpp"
#include "common/memory_streams.hpp"

namespace purrvale {

// A console on memory, for running the dialogues away from the process's own streams:
// `typed` is the whole input, handed over `chunk` bytes per read.
struct MemoryConsole {
    explicit MemoryConsole(std::string_view typed, std::size_t chunk = 4096)
        : source(typed, chunk), out(sink), in(source, out) {}

    // Everything written so far.
    std::string written() {
        out.flush();
        return sink.text();
    }

    // The input that no read has taken yet.
    std::string unread() {
        std::string rest;
        while (const auto c = read_char(in)) {
            rest += *c;
        }
        return rest;
    }

    MemorySource source;
    MemorySink sink;
    ConsoleOutput out;
    ConsoleInput in;
};

}  // namespace purrvale
