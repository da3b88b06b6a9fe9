#pragma once

// A run of a program as the checker sees it: how long it may take, and what it did.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace purrvale::check {

using Clock = std::chrono::steady_clock;

// How a run ended.
struct ProcessEnd {
    std::optional<int> exit_status;  // when it exited by itself
    std::optional<int> signal;       // when a signal ended it
    bool sandbox_failed = false;     // the sandbox stopped answering, and was made anew
};

// The sandbox's limits that a run went past, and was stopped for; 0 where it went past none.
struct LimitsPassed {
    std::size_t memory_mib = 0;
    unsigned processes = 0;
    std::size_t file_size_mib = 0;

    bool any() const { return memory_mib != 0 || processes != 0 || file_size_mib != 0; }
};

// Why a wait on a run ended. Only `idle` and `far` rest on the clock, and only far beyond what a
// right program takes: on a busy machine a program waits for the processor, which is neither
// looping nor sleeping, and a program at work is never stopped below the far bound.
enum class WaitEnd {
    done,             // what was waited for happened
    waits_for_input,  // it waits for input, where that ends the wait
    loops,            // it used the processor time allowed once it had taken its input
    asleep,           // nothing but input or a signal could wake it, as long as a look allows
    sleeps,           // idle after its input and its output, sleeping on a clock, as allowed
    slow_start,       // it used the processor time allowed for starting, and took no input
    idle,             // it was seen idle (sleeping on a clock, say) for as long as the idle bound
    far,              // the far bound passed, whatever it did
    over_limit,       // it went past a limit of its own (a build's folder, too large)
    unseen,           // its processes cannot be seen, and the time allowed passed
};

// How much of what a program writes the checker keeps as it reads it. All of it is counted, up
// to the cap, but only this much is kept, so that many runs side by side never make a large
// checker: of standard output its start; of standard error its start and its end, which tells
// how it ended.
struct OutputKeep {
    std::size_t output = SIZE_MAX;
    std::size_t errors = SIZE_MAX;
    std::size_t error_end = 0;  // kept of the end, once more was written than `errors`
};

// How a run that did not end by itself was seen to hang: how the wait on it ended.
using HangKind = WaitEnd;

// What the runs of one check of a program have shown, run by run in the order of the plan:
// once a few runs before a run have hung after taking all their input, that run, if it hangs
// the same way, asleep, sleeping or looping, is stopped after a moment, not after the whole
// timeout. Only runs before it in the plan count, so that a run's verdict does not depend on
// which runs happened to end first. A run that only waits for the processor never looks like
// any of these. A right program never hangs, so never meets this.
class HangWatch {
public:
    static constexpr unsigned hangs_to_know = 3;
    static constexpr std::chrono::milliseconds silence{300};

    explicit HangWatch(std::size_t slots) : hangs_(slots) {}

    // The run in `slot` hung as `kind` after taking all its input.
    void hung(std::size_t slot, HangKind kind) {
        if (slot < hangs_.size()) {
            hangs_[slot] = static_cast<int>(kind) + 1;
        }
    }
    // Whether enough runs before `slot` (all of them, past the last slot) hung as `kind`.
    bool before(std::size_t slot, HangKind kind) const {
        unsigned seen = 0;
        for (std::size_t at = 0; at < std::min(slot, hangs_.size()) && seen < hangs_to_know; ++at) {
            seen += hangs_[at] == static_cast<int>(kind) + 1 ? 1U : 0U;
        }
        return seen >= hangs_to_know;
    }

private:
    std::vector<std::atomic<int>> hangs_;  // each slot's hang, 0 for none
};

struct RunLimits {
    // Processor time each run may use once it has read its input; where its processes cannot
    // be seen, the time it may take.
    std::chrono::milliseconds timeout{2000};
    // Processor time it may use before it reads its input: an interpreter's start, a version
    // manager's shim, a virtual machine's compiler.
    std::chrono::milliseconds start_limit{60000};
    std::size_t output_cap = std::size_t{1} << 20;
    // What the shop writes for the run's input: once the program has written as much, having
    // read its input, its work is done, and it may not sleep on. 0: not known.
    std::size_t expected_size = 0;
    OutputKeep keep;
    HangWatch* hangs = nullptr;  // shared by the runs of one check, where there is one
    std::size_t slot = std::numeric_limits<std::size_t>::max();  // the run's place in the plan
    std::chrono::milliseconds least_idle{30000};
    // For a build: a limit of its own.
    std::function<bool()> over_limit;

    // How long a run may be seen idle before it reads its input (asleep on a clock): far above
    // what a right program needs, so that only a hang meets it.
    std::chrono::milliseconds idle() const { return std::max(least_idle, timeout * 3); }
};

// What one run of the program did.
struct RunReport {
    std::string out;
    std::string err;
    ProcessEnd end;
    bool timed_out = false;            // still running after its input ended, and stopped
    HangKind hang = HangKind::unseen;  // ... and how
    bool hung_like_before = false;  // ... or, once hangs were known, hung as they had for a moment
    bool stopped_reading = false;   // took no input for `timeout` before all of it was typed
    bool output_capped = false;     // wrote more than the cap, and was stopped
    bool over_limit = false;        // went past a limit of its own (RunLimits::over_limit)
    bool left_processes = false;    // a process it started was still there after it ended
    std::string left_command{};     // ... its command, where known
    bool input_refused = false;     // ended, or closed its terminal, before all was typed
    LimitsPassed limits{};          // the sandbox's limits it went past, and was stopped for
    std::size_t input_taken = 0;
    std::size_t input_size = 0;
    // Once judged, what the checker no longer keeps: see keep_what_reports_show.
    bool out_is_expected = false;  // `out` was the expected output, which stands for it
    std::size_t out_left_out = 0;  // bytes written past what `out` keeps
    std::size_t err_left_out = 0;
    std::string err_end{};  // the end of standard error, where more was written than `err` keeps
};

}  // namespace purrvale::check
