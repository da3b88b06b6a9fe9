#pragma once

// A control group of the system's for one sandbox's programs, which makes the kernel itself hold
// their memory, swap included, and their processes. Linux only; made where the caller may make
// one (root, or a subtree delegated to the user), with cgroup v2 or v1.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace purrvale::check {

class ControlGroup {
public:
    // Nothing where no group can be made here.
    static std::unique_ptr<ControlGroup> make(std::size_t memory_bytes, unsigned processes);

    ControlGroup() = default;
    ControlGroup(const ControlGroup&) = delete;
    ControlGroup& operator=(const ControlGroup&) = delete;
    ControlGroup(ControlGroup&&) = delete;
    ControlGroup& operator=(ControlGroup&&) = delete;
    ~ControlGroup();

    // Where a process writes "0" to join the group: one file for each hierarchy it is in.
    const std::vector<int>& join_files() const { return join_; }
    // Where the kernel counts how often it stopped a program for memory (`oom_kill N`), and
    // refused one a process (`max N`).
    int memory_events() const { return memory_events_; }
    int process_events() const { return process_events_; }

private:
    std::vector<std::string> folders_;
    std::vector<int> join_;
    int memory_events_ = -1;
    int process_events_ = -1;
};

// Whether the kernel holds the sandbox's limits here, or the sandbox watches them.
bool control_groups_available();

}  // namespace purrvale::check
