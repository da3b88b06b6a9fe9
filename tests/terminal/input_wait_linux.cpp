#include <sys/syscall.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "input_wait.hpp"

namespace purrvale::testing {

// Asleep (state S) in read(0, ...): the system call it waits in, and that call's first
// argument; its reads are the read calls the system counts as done, which a read woken without
// input, to sleep again, is not.
std::optional<InputWait> input_wait(pid_t pid) {
    const std::string process = "/proc/" + std::to_string(pid);
    std::ifstream stat_file(process + "/stat");
    std::string stat;
    std::getline(stat_file, stat);
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) {
        return InputWait{};
    }
    std::ifstream syscall_file(process + "/syscall");
    std::string call;
    std::getline(syscall_file, call);
    if (!syscall_file) {
        return std::nullopt;
    }
    InputWait wait;
    std::ifstream io(process + "/io");
    const std::string field = "syscr:";
    for (std::string line; std::getline(io, line);) {
        if (line.compare(0, field.size(), field) == 0) {
            wait.reads = std::strtoull(line.c_str() + field.size(), nullptr, 10);
        }
    }
    // "running" where it runs, -1 where it waits outside a system call: neither is a read.
    char* at = nullptr;
    const long number = std::strtol(call.c_str(), &at, 10);
    const bool a_call = at != call.c_str() && number >= 0;
    const unsigned long long descriptor = std::strtoull(at, nullptr, 16);
    wait.reading_input =
        stat[name_end + 2] == 'S' && a_call && number == SYS_read && descriptor == 0;
    return wait;
}

}  // namespace purrvale::testing
