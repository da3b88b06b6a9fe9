/*
 * Looks a program up as a shell would, judging only execute permission: a name holding a slash is
 * taken directly, else each PATH folder is tried in order.
 */
#include "checker/util/program_path.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace purrvale::check {

bool on_path(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        // A slash makes the name a path, relative to the working folder, and PATH is not searched.
        return access(name.c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): read only
    // With no PATH set, the search falls back to /usr/bin and /bin.
    std::istringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

std::string first_on_path(const std::vector<std::string>& names) {
    const auto found = std::find_if(names.begin(), names.end(), on_path);
    return found == names.end() ? std::string() : *found;
}

}  // namespace purrvale::check
