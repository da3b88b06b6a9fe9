#pragma once

// A folder's entries read straight from the system, with nothing allocated: the sandbox's
// keeper, forked from a checker with several threads, may use it. Linux only.
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace purrvale::check {

// Calls `visit` with the name of every entry of a folder but "." and "..", read from the start.
template <typename Visit>
// NOLINTNEXTLINE(misc-no-recursion): a walk that visits folders is as deep as it allows
void each_entry(int directory, Visit&& visit) {
    std::array<char, 8192> entries{};
    lseek(directory, 0, SEEK_SET);
    long count = 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    while ((count = syscall(SYS_getdents64, directory, entries.data(), entries.size())) > 0) {
        for (long at = 0; at < count;) {
            const char* entry = entries.data() + at;
            unsigned short length = 0;
            std::memcpy(&length, entry + 16, sizeof length);  // d_reclen
            const char* name = entry + 19;                    // d_name
            at += length;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                visit(name);
            }
        }
    }
}

// Whether a folder's entry names a process or a thread.
inline bool is_process_number(const char* name) {
    return name[0] >= '1' && name[0] <= '9';
}

}  // namespace purrvale::check
