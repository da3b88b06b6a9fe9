#pragma once

// What the checker has running, or has made, that an interrupted checker must take away before
// it ends: the process groups of programs running without a sandbox, and its temporary folders.
#include <sys/types.h>

#include <mutex>
#include <set>
#include <string>

namespace purrvale::check {

class Leftovers {
public:
    void add_group(pid_t group);
    void remove_group(pid_t group);
    void add_folder(const std::string& folder);
    void remove_folder(const std::string& folder);

    // Stops every group and removes every folder, at once; for the end of an interrupted
    // checker, whose threads are still at work.
    void clean_up_now();

private:
    std::mutex mutex_;
    std::set<pid_t> groups_;
    std::set<std::string> folders_;
};

// A temporary folder of the checker's own, made in the system's temporary folder from `pattern`
// ("purrvale-builds-XXXXXX"), and removed with all it holds when it goes, or at an interrupt.
class TemporaryFolder {
public:
    TemporaryFolder(const std::string& pattern, Leftovers& leftovers);
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    TemporaryFolder(TemporaryFolder&&) = delete;
    TemporaryFolder& operator=(TemporaryFolder&&) = delete;
    ~TemporaryFolder();

    const std::string& path() const { return path_; }

private:
    std::string path_;
    Leftovers& leftovers_;
};

}  // namespace purrvale::check
