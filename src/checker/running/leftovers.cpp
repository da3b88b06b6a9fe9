#include "checker/running/leftovers.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace purrvale::check {

namespace fs = std::filesystem;

void Leftovers::add_group(pid_t group) {
    const std::lock_guard<std::mutex> lock(mutex_);
    groups_.insert(group);
}

void Leftovers::remove_group(pid_t group) {
    const std::lock_guard<std::mutex> lock(mutex_);
    groups_.erase(group);
}

void Leftovers::add_sandbox(pid_t relay) {
    const std::lock_guard<std::mutex> lock(mutex_);
    sandboxes_.insert(relay);
}

void Leftovers::remove_sandbox(pid_t relay) {
    const std::lock_guard<std::mutex> lock(mutex_);
    sandboxes_.erase(relay);
}

std::string Leftovers::make_folder(const std::string& pattern) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::error_code error;
    std::string made = (fs::temp_directory_path(error) / pattern).string();
    if (error || mkdtemp(made.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder " + made);
    }
    folders_.insert(made);
    return made;
}

std::string Leftovers::make_inside(const std::string& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string made = folder;
    std::error_code error;
    const bool patterned = made.size() >= 6 && made.compare(made.size() - 6, 6, "XXXXXX") == 0;
    if (patterned ? mkdtemp(made.data()) == nullptr
                  : !fs::create_directories(made, error) && !fs::is_directory(made, error)) {
        throw std::runtime_error("cannot make a folder " + made);
    }
    return made;
}

void Leftovers::remove_folder(const std::string& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    folders_.erase(folder);
}

void Leftovers::clean_up_and_end(int status) {
    mutex_.lock();  // never let go: the process ends holding it
    for (const pid_t group : groups_) {
        kill(-group, SIGKILL);
    }
    // With its relay, a sandbox's keeper goes, and with the keeper everything in its namespace.
    for (const pid_t relay : sandboxes_) {
        kill(relay, SIGKILL);
        while (waitpid(relay, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // A build may still write into its folder for a moment, until the kernel has ended it: what
    // is not gone is tried again. The waits are a poll interval, bounded.
    constexpr int tries = 200;
    for (const std::string& folder : folders_) {
        std::error_code error;
        for (int tried = 0; tried < tries && fs::exists(folder, error); ++tried) {
            fs::remove_all(folder, error);
            if (fs::exists(folder, error)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    std::_Exit(status);
}

TemporaryFolder::TemporaryFolder(const std::string& pattern, Leftovers& leftovers)
    : path_(leftovers.make_folder(pattern)), leftovers_(leftovers) {}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
    leftovers_.remove_folder(path_);
}

}  // namespace purrvale::check
