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
    // A sandbox's first process outside its namespaces, the relay: the sandbox goes with it.
    void add_sandbox(pid_t relay);
    void remove_sandbox(pid_t relay);
    // Makes a folder in the system's temporary folder from `pattern` ("purrvale-rooms-XXXXXX"),
    // and keeps it to remove; made and kept at once, so that no interrupt falls between them.
    // Throws where none can be made.
    std::string make_folder(const std::string& pattern);
    // Makes a folder inside one it keeps (a build's in the builds', a room in the rooms'), by
    // its name, or from a pattern ending in XXXXXX; returns it. Once the checker is being
    // cleaned up, none is made.
    std::string make_inside(const std::string& folder);
    void remove_folder(const std::string& folder);

    // Stops every group and sandbox, removes every folder, and ends the process with `status`,
    // all without letting go: an interrupted checker's other threads, still at work, make
    // nothing after it, nor end the process first.
    [[noreturn]] void clean_up_and_end(int status);

private:
    std::mutex mutex_;
    std::set<pid_t> groups_;
    std::set<pid_t> sandboxes_;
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
    // A folder inside it: see Leftovers::make_inside.
    std::string make_inside(const std::string& name) const {
        return leftovers_.make_inside(path_ + "/" + name);
    }

private:
    std::string path_;
    Leftovers& leftovers_;
};

}  // namespace purrvale::check
