#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "checker/running/process_activity_linux.hpp"
#include "checker/running/process_left.hpp"
#include "checker/util/folder_entries_linux.hpp"

namespace purrvale::check {
namespace {

// Process `pid`'s group, field 5 of its stat line, after the name in parentheses; -1 where it
// has gone.
pid_t group_of(int proc, const char* pid) {
    const std::string path = std::string(pid) + "/stat";
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    const int file = openat(proc, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    std::array<char, 1024> text{};
    const ssize_t size = read(file, text.data(), text.size() - 1);
    close(file);
    const char* after_name = size > 0 ? std::strrchr(text.data(), ')') : nullptr;
    if (after_name == nullptr) {
        return -1;
    }
    // ") S PPID PGRP": the state, the parent, then the group.
    const char* at = after_name;
    for (int field = 0; field < 3 && at != nullptr; ++field) {
        at = std::strchr(at + 1, ' ');
    }
    return at == nullptr ? -1 : static_cast<pid_t>(std::strtol(at + 1, nullptr, 10));
}

bool holds_any(int proc, const char* pid, const std::vector<FileIdentity>& streams) {
    const std::string folder = std::string(pid) + "/fd";
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    const int descriptors = openat(proc, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptors < 0) {
        return false;  // gone, or another user's, which cannot hold what the checker made
    }
    bool found = false;
    each_entry(descriptors, [&](const char* name) {
        struct stat status {};
        if (!found && fstatat(descriptors, name, &status, 0) == 0) {
            const FileIdentity identity{status.st_dev, status.st_ino};
            found = std::find(streams.begin(), streams.end(), identity) != streams.end();
        }
    });
    close(descriptors);
    return found;
}

// The number the system gave the last process it started; 0 where it cannot be read.
long last_process_number() {
    std::ifstream file("/proc/sys/kernel/ns_last_pid");
    long last = 0;
    file >> last;
    return last;
}

}  // namespace

std::optional<std::string> process_left(pid_t group, const std::vector<FileIdentity>& streams) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return std::nullopt;
    }
    const std::string leader = std::to_string(group);
    const std::string checker = std::to_string(getpid());
    const long last = last_process_number();
    // Started after the leader: numbered after it up to the last number given, or, where the
    // numbers came round meanwhile, after it or up to the last.
    const auto after_leader = [&](long number) {
        if (last <= 0) {
            return true;
        }
        return last >= group ? number > group && number <= last : number > group || number <= last;
    };
    std::optional<std::string> left;
    each_entry(proc, [&](const char* name) {
        if (left || !is_process_number(name) || leader == name || checker == name ||
            !after_leader(std::strtol(name, nullptr, 10))) {
            return;
        }
        if (group_of(proc, name) == group || (!streams.empty() && holds_any(proc, name, streams))) {
            std::array<char, command_size> command{};
            process_command(proc, name, command);
            if (command[0] != '\0') {
                left = std::string(command.data());
            }
        }
    });
    close(proc);
    return left;
}

}  // namespace purrvale::check
