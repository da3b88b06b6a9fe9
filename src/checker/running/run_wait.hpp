#pragma once

#include <chrono>
#include <functional>

#include "checker/running/child_process.hpp"

namespace purrvale::check {

// Why a wait on a run ended. Only `too_long` rests on the clock, and only far beyond what a
// right program takes: on a busy machine a program waits for the processor, which is neither
// looping nor sleeping.
enum class WaitEnd {
    done,             // what was waited for happened
    waits_for_input,  // it waits for input, where that ends the wait
    loops,            // it used the processor time allowed
    asleep,           // nothing but input or a signal could wake it, for as long as allowed
    too_long,         // it was idle (sleeping on a clock, say) for as long as the clock's
                      // limit, far above the others; or, where the run's processes cannot be
                      // seen, the timeout passed
};

struct WaitRules {
    std::chrono::milliseconds processor{2000};  // the processor time it may use
    std::chrono::milliseconds asleep{2000};     // how long it may sleep with nothing to wake it
    std::chrono::milliseconds wall{30000};      // the longest a run may be seen idle
    std::chrono::milliseconds unseen{2000};     // the wait where its processes cannot be seen
    bool until_waits_for_input = false;         // a run that waits for input ends the wait
    // Processor time counts from the first look at which this holds; null: from the start.
    std::function<bool()> counting;
};

// Exchanges input and output with the run until `done` holds (checked after every event) or
// the run shows, by what its processes do, that it will not get there by itself.
WaitEnd wait_for_run(ChildProcess& child, const WaitRules& rules,
                     const std::function<bool()>& done);

}  // namespace purrvale::check
