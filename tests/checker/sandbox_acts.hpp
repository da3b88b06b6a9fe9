// Hostile programs in the sandbox, each the shop with one act in front of it: what the tests of
// the sandbox share.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "checker/judging/judgement.hpp"
#include "checker/running/program_host.hpp"
#include "checker/running/session_run.hpp"

namespace purrvale::check::sandbox_acts {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

inline const std::string typical = "a\nf 2\na t 1\nc\n5\n\n";
inline const std::string shop = PURRVALE_DETAILS_ON;

// A word that only this test process's programs carry on their command lines.
inline std::string marker() {
    return "300." + std::to_string(getpid());
}

// How many processes on the machine whose command line starts with `command` carry the marker:
// the sleeps the programs left behind, or with "" any process at all.
inline int processes_with(const std::string& mark, const std::string& command = "sleep") {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            name == std::to_string(getpid())) {
            continue;
        }
        // A process may end while it is read.
        const int file = open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        std::array<char, 4096> text{};
        const ssize_t size = file < 0 ? -1 : read(file, text.data(), text.size());
        if (file >= 0) {
            close(file);
        }
        const std::string line(text.data(), size > 0 ? static_cast<std::size_t>(size) : 0);
        count += line.rfind(command, 0) == 0 && line.find(mark) != std::string::npos;
    }
    return count;
}

inline bool none_left(const std::string& mark, const std::string& command = "sleep") {
    for (int wait = 0; wait < 200 && processes_with(mark, command) != 0; ++wait) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    return processes_with(mark, command) == 0;
}

// A sandbox that shows the shop's folder too, since the acts start it by its path.
inline SandboxSettings showing_the_shop(SandboxSettings settings = {}) {
    settings.allowed.push_back(fs::path(shop).parent_path().string());
    return settings;
}

inline RunReport run_act(const std::string& act, const SandboxSettings& settings = {},
                         const std::string& shell = "/bin/sh") {
    Leftovers leftovers;
    const auto sandbox = make_sandbox(showing_the_shop(settings), leftovers);
    // No act waits for its input to end, so a loaded machine's slowness is all the time adds.
    RunLimits limits;
    limits.timeout = milliseconds(10000);
    return run_with_input({shell, "-c", act + "\nexec " + shop}, typical, limits, *sandbox);
}

inline Judgement judged(const RunReport& run) {
    return judge(typical, run, DetailsMode::detect, milliseconds(2000));
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace purrvale::check::sandbox_acts
