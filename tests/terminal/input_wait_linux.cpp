#include <sys/syscall.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "input_wait.hpp"

namespace purrvale::testing {

// Asleep (state S) in read(0, ...): the system call it waits in, and that call's first
// argument; its waits are its voluntary context switches.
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
    std::ifstream status(process + "/status");
    const std::string field = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, field.size(), field) == 0) {
            wait.waits = std::strtoull(line.c_str() + field.size(), nullptr, 10);
        }
    }
    char* at = nullptr;
    const long number = std::strtol(call.c_str(), &at, 10);
    const unsigned long long descriptor = std::strtoull(at, nullptr, 16);
    wait.reading_input = stat[name_end + 2] == 'S' && number == SYS_read && descriptor == 0;
    return wait;
}

}  // namespace purrvale::testing
