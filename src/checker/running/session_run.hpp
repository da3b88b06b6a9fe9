#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "checker/running/child_process.hpp"

namespace purrvale::check {

// What the runs of one check of a program have shown: once a few of them have hung after
// taking all their input, a later run that sits there silent is taken to hang the same way and
// stopped after a moment, not after the whole timeout. A right program never hangs, so never
// meets this.
class HangWatch {
public:
    static constexpr unsigned hangs_to_know = 3;
    static constexpr std::chrono::milliseconds silence{300};

    void hung() { ++hangs_; }
    bool known() const { return hangs_ >= hangs_to_know; }

private:
    std::atomic<unsigned> hangs_{0};
};

struct RunLimits {
    std::chrono::milliseconds timeout{2000};  // for each run, once its input has ended
    std::size_t output_cap = std::size_t{1} << 20;
    HangWatch* hangs = nullptr;  // shared by the runs of one check, where there is one
};

// What one run of the program did.
struct RunReport {
    std::string out;
    std::string err;
    ProcessEnd end;
    bool timed_out = false;         // still running `timeout` after its input ended, and stopped
    bool hung_like_before = false;  // ... or, once hangs were known, silent for a moment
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

// Waits until `deadline` for the program to end by itself, then collects what it wrote and
// stops whatever is left of it. A program still running then has timed out, unless the report
// already says that it stopped reading. Used by the runs above and by checks that type line by
// line.
void finish_run(ChildProcess& child, Clock::time_point deadline, const RunLimits& limits,
                RunReport& report);

// Whether a program that has taken all its input and gone silent is hanging as runs before it
// did.
bool hangs_like_before(ChildProcess& child, const RunLimits& limits);

}  // namespace purrvale::check
