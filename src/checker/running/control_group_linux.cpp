#include "checker/running/control_group_linux.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

constexpr const char* group_prefix = "purrvale-check-";

bool write_text(const fs::path& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

bool has_word(const fs::path& path, const std::string& word) {
    std::ifstream file(path);
    for (std::string seen; file >> seen;) {
        if (seen == word) {
            return true;
        }
    }
    return false;
}

// The file system's folder of each hierarchy this process is in, by its controllers: "memory",
// "pids", or "" for the unified one.
struct Hierarchy {
    std::string controllers;
    fs::path folder;  // where this process's own group is
};

std::vector<Hierarchy> own_groups() {
    std::vector<std::pair<std::string, std::string>> mounts;  // controllers, mount point
    std::ifstream mountinfo("/proc/self/mountinfo");
    for (std::string line; std::getline(mountinfo, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) {
            words.push_back(word);
        }
        // After the "-": the file system's type, its source, and its options.
        const auto dash =
            static_cast<std::size_t>(std::find(words.begin(), words.end(), "-") - words.begin());
        if (words.size() < 5 || dash + 3 >= words.size()) {
            continue;
        }
        const std::string& type = words[dash + 1];
        const std::string& options = words[dash + 3];
        if (type == "cgroup2") {
            mounts.emplace_back("", words[4]);
        } else if (type == "cgroup") {
            for (const char* controller : {"memory", "pids"}) {
                if (("," + options + ",").find(std::string(",") + controller + ",") !=
                    std::string::npos) {
                    mounts.emplace_back(controller, words[4]);
                }
            }
        }
    }
    std::vector<Hierarchy> groups;
    std::ifstream membership("/proc/self/cgroup");
    for (std::string line; std::getline(membership, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        for (const auto& [kind, point] : mounts) {
            if (("," + controllers + ",").find("," + kind + ",") != std::string::npos ||
                (kind.empty() && controllers.empty())) {
                groups.push_back({kind, fs::path(point) / fs::path(path).relative_path()});
            }
        }
    }
    return groups;
}

// Who made a group: a process, named so that no other can take it for its own, on this machine
// or in another process namespace that shares the hierarchy: the namespace, the process and the
// moment it started, in the system's ticks since boot.
struct Owner {
    std::string process_namespace;
    long pid = 0;
    std::string started;

    std::string name() const {
        return process_namespace + "-" + std::to_string(pid) + "-" + started;
    }
};

// The start of process `pid` (field 22 of its stat line); empty where it has gone.
std::string start_of(long pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return {};
    }
    std::istringstream fields(stat.substr(name_end + 2));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
    }
    return field;
}

std::string process_namespace() {
    std::error_code error;
    const std::string link = fs::read_symlink("/proc/self/ns/pid", error).string();
    std::string digits;
    std::copy_if(link.begin(), link.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits.empty() ? "0" : digits;
}

const Owner& this_checker() {
    static const Owner owner{process_namespace(), static_cast<long>(getpid()),
                             start_of(static_cast<long>(getpid()))};
    return owner;
}

std::string unique_name() {
    static std::atomic<unsigned> made{0};
    return group_prefix + this_checker().name() + "-" + std::to_string(made++);
}

// Groups left by a checker that was killed: of this process namespace, whose process has gone
// or is another that took its number. A group of another namespace is never touched, since its
// owner cannot be looked for; nor is one with processes in it, which the system keeps.
void remove_abandoned(const fs::path& parent) {
    const std::string ours = group_prefix + this_checker().process_namespace + "-";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(ours, 0) != 0) {
            continue;
        }
        std::istringstream parts(name.substr(ours.size()));
        long owner = 0;
        char dash = 0;
        std::string started;
        if (!(parts >> owner >> dash) || dash != '-' || !std::getline(parts, started, '-') ||
            owner <= 0) {
            continue;
        }
        const std::string now = start_of(owner);
        if ((now.empty() && kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) ||
            (!now.empty() && now != started)) {
            rmdir(entry.path().c_str());
        }
    }
}

int open_file(const fs::path& path, int flags) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the system's own interface
    return open(path.c_str(), flags | O_CLOEXEC);
}

}  // namespace

std::unique_ptr<ControlGroup> ControlGroup::make(std::size_t memory_bytes, unsigned processes) {
    auto group = std::make_unique<ControlGroup>();
    const std::string name = unique_name();
    const std::string memory = std::to_string(memory_bytes);
    const std::string tasks = std::to_string(processes);
    const std::vector<Hierarchy> hierarchies = own_groups();
    const auto unified = std::find_if(hierarchies.begin(), hierarchies.end(),
                                      [](const Hierarchy& h) { return h.controllers.empty(); });
    const auto made = [&](const fs::path& folder) {
        remove_abandoned(folder.parent_path());
        if (mkdir(folder.c_str(), 0700) != 0) {
            return false;
        }
        group->folders_.push_back(folder.string());
        return true;
    };
    // v2 where its memory and process controllers reach the group; v1 where both have one.
    if (unified != hierarchies.end() &&
        has_word(unified->folder / "cgroup.subtree_control", "memory") &&
        has_word(unified->folder / "cgroup.subtree_control", "pids")) {
        const fs::path folder = unified->folder / name;
        if (!made(folder) || !write_text(folder / "memory.max", memory) ||
            !write_text(folder / "memory.swap.max", "0") ||
            !write_text(folder / "pids.max", tasks)) {
            return nullptr;
        }
        group->join_.push_back(open_file(folder / "cgroup.procs", O_WRONLY));
        group->memory_events_ = open_file(folder / "memory.events", O_RDONLY);
        group->process_events_ = open_file(folder / "pids.events", O_RDONLY);
    } else {
        const auto v1 = [&](const char* controller) {
            const auto found =
                std::find_if(hierarchies.begin(), hierarchies.end(),
                             [&](const Hierarchy& h) { return h.controllers == controller; });
            return found == hierarchies.end() ? fs::path() : found->folder / name;
        };
        const fs::path memory_folder = v1("memory");
        const fs::path process_folder = v1("pids");
        if (memory_folder.empty() || process_folder.empty() || !made(memory_folder) ||
            !made(process_folder) || !write_text(memory_folder / "memory.limit_in_bytes", memory) ||
            (fs::exists(memory_folder / "memory.memsw.limit_in_bytes") &&
             !write_text(memory_folder / "memory.memsw.limit_in_bytes", memory)) ||
            !write_text(process_folder / "pids.max", tasks)) {
            return nullptr;
        }
        group->join_.push_back(open_file(memory_folder / "cgroup.procs", O_WRONLY));
        group->join_.push_back(open_file(process_folder / "cgroup.procs", O_WRONLY));
        group->memory_events_ = open_file(memory_folder / "memory.oom_control", O_RDONLY);
        group->process_events_ = open_file(process_folder / "pids.events", O_RDONLY);
    }
    const bool opened =
        std::all_of(group->join_.begin(), group->join_.end(), [](int file) { return file >= 0; }) &&
        group->memory_events_ >= 0 && group->process_events_ >= 0;
    return opened ? std::move(group) : nullptr;
}

ControlGroup::~ControlGroup() {
    for (const int file : join_) {
        if (file >= 0) {
            close(file);
        }
    }
    for (const int file : {memory_events_, process_events_}) {
        if (file >= 0) {
            close(file);
        }
    }
    // A group can go once the last of its processes has been reaped, which may take a moment.
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
        for (int tries = 0; rmdir(folder->c_str()) != 0 && errno == EBUSY && tries < 200; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

bool control_groups_available() {
    static const bool available = ControlGroup::make(std::size_t{16} << 20U, 1) != nullptr;
    return available;
}

}  // namespace purrvale::check
