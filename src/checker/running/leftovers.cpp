#include "checker/running/leftovers.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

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

void Leftovers::add_folder(const std::string& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    folders_.insert(folder);
}

void Leftovers::remove_folder(const std::string& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    folders_.erase(folder);
}

void Leftovers::clean_up_now() {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const pid_t group : groups_) {
        kill(-group, SIGKILL);
    }
    for (const std::string& folder : folders_) {
        std::error_code error;
        fs::remove_all(folder, error);
    }
}

TemporaryFolder::TemporaryFolder(const std::string& pattern, Leftovers& leftovers)
    : leftovers_(leftovers) {
    std::error_code error;
    std::string made = (fs::temp_directory_path(error) / pattern).string();
    if (error || mkdtemp(made.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder " + made);
    }
    path_ = made;
    leftovers_.add_folder(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
    leftovers_.remove_folder(path_);
}

}  // namespace purrvale::check
