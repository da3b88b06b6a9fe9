#pragma once

// What a program in the sandbox may use and see.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace purrvale::check {

// The largest file a program in the sandbox may write, and all its home may hold.
constexpr std::size_t largest_file_mib = 64;

// The most files, pipes and sockets a program in the sandbox may hold open at once.
constexpr unsigned most_descriptors = 256;

// A folder of the caller's shown at a path of the sandbox's own choosing.
struct Placement {
    std::string source;  // absolute, as the caller sees it
    std::string target;  // absolute, in the sandbox
    bool writable = false;
};

// A submission's room: its own folders, each at a fixed path, where its program starts, and
// nothing else of the caller's: not the folder the checker started in, not its class's.
struct Room {
    std::vector<Placement> placed;
    std::string working_folder;  // in the sandbox
    // Folders none of whose content is shown, not even a tool on PATH inside one: the folder
    // the checker started in, the class's.
    std::vector<std::string> kept_out;
};

// What every run in a sandbox may use and see, and which of the checker's variables reach it
// besides PATH, LANG and TERM.
struct SandboxSettings {
    bool enabled = true;
    std::size_t memory_mib = 512;
    unsigned processes = 64;
    std::vector<std::string> passed_variables;
    std::vector<std::string> program;  // what it runs, whose folders it sees
    std::vector<std::string> allowed;  // folders it sees besides (--allow)
    // Folders it may write in, besides its home: a build's own folder. Absolute.
    std::vector<std::string> writable;
    bool socket_pairs = false;  // for a build's tools (the Java compiler): never for a program
    std::vector<std::vector<std::string>> classmates;  // programs whose files it must not see
    // A room of its own: its folders at fixed paths, and nothing else of the caller's. None: it
    // sees the folder the checker started in, and the folders its command names.
    std::optional<Room> room;
    // How long the sandbox may take to answer before it is looked at: with its keeper stopped or
    // gone it is taken as lost and made anew; at work, it is waited for, up to 8 times this.
    std::chrono::milliseconds answer_limit{15000};
    bool control_group = true;  // the kernel holds the limits where the caller may let it
};

}  // namespace purrvale::check
