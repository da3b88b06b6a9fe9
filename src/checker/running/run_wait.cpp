#include "checker/running/run_wait.hpp"

#include <algorithm>
#include <cstdint>

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// Looks at the processes start often, for the many short waits, and grow rarer, so that a long
// wait costs little.
constexpr milliseconds first_look{1};
constexpr milliseconds rarest_look{16};

}  // namespace

WaitEnd wait_for_run(ChildProcess& child, const WaitRules& rules,
                     const std::function<bool()>& done) {
    const Clock::time_point start = Clock::now();
    // The clock's limit counts only the time the run was seen idle, with nothing running or
    // waiting for the processor and nothing run since the look before, so that however busy
    // the machine, a run that works is never cut short; a bound far above it ends even a run
    // that the system never lets run.
    constexpr int furthest_multiple = 10;
    const Clock::time_point wall_end = start + rules.wall * furthest_multiple;
    Clock::duration idle{0};
    Clock::time_point last_look = start;
    Activity last{};
    milliseconds between = first_look;
    bool counting = false;
    std::chrono::microseconds counted_from{0};
    bool was_asleep = false;
    Clock::time_point asleep_since;
    std::chrono::microseconds asleep_processor{0};
    std::size_t written = child.out().size() + child.err().size();
    bool seemed_waiting = false;
    std::uint64_t waiting_runs = 0;
    std::uint64_t asleep_runs = 0;
    for (;;) {
        if (child.exchange(std::min(Clock::now() + between, wall_end), done)) {
            return WaitEnd::done;
        }
        const Clock::time_point now = Clock::now();
        if (now >= wall_end) {
            return WaitEnd::too_long;
        }
        between = std::min(between * 2, rarest_look);
        const Activity activity = child.activity();
        // Idle: nothing busy now, and nothing run since the last look.
        if (activity.known && !activity.busy && activity.runs == last.runs &&
            activity.processor == last.processor) {
            idle += now - last_look;
            if (idle >= rules.wall) {
                return WaitEnd::too_long;
            }
        }
        last_look = now;
        last = activity;
        if (!activity.known) {
            if (now - start >= rules.unseen) {
                return WaitEnd::too_long;
            }
            continue;
        }
        // The processes are looked at one after another, so a process started meanwhile may be
        // missed: a wait counts once a second look finds nothing run in between.
        const bool waits = rules.until_waits_for_input && child.ran_since_typed(activity) &&
                           activity.waits_for_input();
        if (waits && seemed_waiting && activity.runs == waiting_runs) {
            // All it wrote before it began to wait has been written: take it.
            child.collect();
            return done() ? WaitEnd::done : WaitEnd::waits_for_input;
        }
        seemed_waiting = waits;
        waiting_runs = activity.runs;
        if (waits) {
            between = first_look;
        }
        if (!counting && (!rules.counting || rules.counting())) {
            counting = true;
            counted_from = activity.processor;
        }
        if (counting && activity.processor - counted_from >= rules.processor) {
            return WaitEnd::loops;
        }
        const std::size_t now_written = child.out().size() + child.err().size();
        const bool still_asleep = activity.asleep() && was_asleep &&
                                  activity.processor == asleep_processor &&
                                  activity.runs == asleep_runs && now_written == written;
        if (!still_asleep) {
            asleep_since = now;
            asleep_processor = activity.processor;
            asleep_runs = activity.runs;
        }
        was_asleep = activity.asleep();
        written = now_written;
        if (was_asleep && now - asleep_since >= rules.asleep) {
            return WaitEnd::asleep;
        }
    }
}

}  // namespace purrvale::check
