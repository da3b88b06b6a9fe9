#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "checker/model/run_report.hpp"
#include "checker/running/child_process.hpp"

namespace purrvale::check {

using std::chrono::milliseconds;

struct WaitRules {
    // Processor time it may use while it starts, before it has taken its input, and after.
    milliseconds starting{60000};
    milliseconds processor{2000};
    // How long it is looked at, asleep with nothing to wake it, before that counts: the state is
    // the evidence, and this only how long it is confirmed.
    milliseconds asleep{2000};
    // Once it has read its input and written all the shop writes (`work_done`): how long it may
    // be idle in all, sleeping on a clock or writing a little now and then; none: only the idle
    // bound holds.
    std::optional<milliseconds> sleeping;
    std::function<bool()> work_done;
    milliseconds idle{30000};   // the longest it may be seen idle; the far bound is 10 times it
    milliseconds unseen{2000};  // the wait where its processes cannot be seen
    bool until_waits_for_input = false;  // a run that waits for input ends the wait
    // Whether the program has read all its input. Processor time counts towards `processor`
    // from the first look at which this holds, or at which it waits with input still unread;
    // before, towards `starting`. Null: towards `processor` from the start.
    std::function<bool()> input_taken;
    // Once it has read all its input: whether runs before it hung as it now does, so that it
    // is stopped after `quick` where it would be after the whole limit.
    std::function<bool(WaitEnd)> hung_before;
    milliseconds quick{300};
    // For a build: a limit of its own, looked at now and then.
    std::function<bool()> over_limit;
};

struct WaitOutcome {
    WaitEnd end = WaitEnd::done;
    bool quick = false;  // stopped after `quick`, as runs before it had hung
};

// Exchanges input and output with the run until `done` holds (checked after every event) or
// the run shows, by what its processes do, that it will not get there by itself.
WaitOutcome wait_for_run(ChildProcess& child, const WaitRules& rules,
                         const std::function<bool()>& done);

}  // namespace purrvale::check
