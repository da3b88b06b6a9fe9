#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "checker/running/child_process.hpp"
#include "checker/running/run_wait.hpp"

namespace purrvale::check {

// How a run that did not end by itself was seen to hang.
enum class HangKind {
    loops,     // it used its processor time after its input ended
    asleep,    // it slept with nothing left to wake it
    too_long,  // it was still there at the clock's limit
    unseen,    // its processes could not be seen, and the timeout passed
};

// What the runs of one check of a program have shown: once a few of them have hung after
// taking all their input, a later run that hangs the same way, asleep or looping, is stopped
// after a moment, not after the whole timeout. A run that only waits for the processor never
// looks like either. A right program never hangs, so never meets this.
class HangWatch {
public:
    static constexpr unsigned hangs_to_know = 3;
    static constexpr std::chrono::milliseconds silence{300};

    void hung(HangKind kind) { ++hangs_.at(static_cast<std::size_t>(kind)); }
    bool known(HangKind kind) const {
        return hangs_.at(static_cast<std::size_t>(kind)) >= hangs_to_know;
    }

private:
    std::array<std::atomic<unsigned>, 4> hangs_{};
};

struct RunLimits {
    // Processor time each run may use once its input has ended; where its processes cannot be
    // seen, the time it may take.
    std::chrono::milliseconds timeout{2000};
    std::size_t output_cap = std::size_t{1} << 20;
    HangWatch* hangs = nullptr;  // shared by the runs of one check, where there is one
    std::chrono::milliseconds least_wall{30000};

    // How long any wait on a run may take: far above what a right program needs on a busy
    // machine, so that only a hang meets it.
    std::chrono::milliseconds wall() const { return std::max(least_wall, timeout * 3); }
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
    bool left_processes = false;    // something it started still held its output after it ended
    bool input_refused = false;     // closed its input before all of it was typed
    LimitsPassed limits{};          // the sandbox's limits it went past, and was stopped for
    std::size_t input_taken = 0;
    std::size_t input_size = 0;
    // Once judged, what the checker no longer keeps: see keep_what_reports_show.
    bool out_is_expected = false;  // `out` was the expected output, which stands for it
    std::size_t out_left_out = 0;  // bytes written past what `out` keeps
    std::size_t err_left_out = 0;
};

// Runs the program once with `input` as its whole standard input, then closes it.
RunReport run_with_input(const std::vector<std::string>& argv, std::string_view input,
                         const RunLimits& limits, ProgramHost& host);

// Waits for the program to end by itself, then collects what it wrote and stops whatever is
// left of it. A program that does not end, by the rules of `finishing_rules`, has timed out,
// unless the report already says that it stopped reading. Used by the runs above and by checks
// that type line by line.
void finish_run(ChildProcess& child, const RunLimits& limits, RunReport& report);

// The wait for a run whose input has ended: its processor time counts from when it has taken
// all of its input, so that a slow start costs nothing; once runs before it hung, a run that
// hangs as they did is stopped after a moment.
WaitRules finishing_rules(ChildProcess& child, const RunLimits& limits);

// The wait for a program to take a line, or to show what it does with it: generous, since the
// first line waits for the program to start.
WaitRules line_rules(const RunLimits& limits);

}  // namespace purrvale::check
