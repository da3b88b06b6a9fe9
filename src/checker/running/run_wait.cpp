// Every wait on a run. Theory of operation: the checker never asks how long a run took, only
// what its processes are doing, as the host shows them (Activity): how much processor time
// they have used, whether one runs or waits for the processor, whether they sleep on a clock or
// with nothing to wake them, and how often their threads were given the processor. Between two
// looks at it, a run that was given the processor did something, however slowly the machine
// let it; one that was not, and sleeps, is idle. So:
// - Work is counted in processor time, never in seconds: a start-up counts towards `starting`
//   until the program has read its input (or first waits with some of it unread), and only
//   then does its work count towards `processor`, the timeout.
// - A run asleep with nothing to wake it is confirmed by a second look that finds nothing run
//   in between; `asleep` is how long it is watched so, not a limit on its work.
// - A run that sleeps on a clock is idle. Once it has read its input and written all the shop
//   writes, its work is done: then it may be idle for `sleeping` in all, however often it
//   wakes. Idle time, and only that, counts towards the far `idle` bound.
// - Ten times the idle bound ends any wait, for a run the system never lets run.
// Where the processes cannot be seen, the clock alone decides (`unseen`). The looks start
// often and grow rarer: each is a poll interval, and changes no verdict.
#include "checker/running/run_wait.hpp"

#include <algorithm>
#include <cstdint>

namespace purrvale::check {
namespace {

constexpr milliseconds first_look{1};
constexpr milliseconds rarest_look{16};
constexpr int far_multiple = 10;

// What is known of a run from the looks so far.
class Watch {
public:
    explicit Watch(const WaitRules& rules) : rules_(rules) {}

    // Takes a look; returns how the wait ends, where it must.
    std::optional<WaitOutcome> look(ChildProcess& child, Clock::time_point now) {
        const Activity activity = child.activity();
        // Idle: nothing busy now, and nothing run since the look before.
        const bool idle = activity.known && !activity.busy && activity.runs == last_.runs &&
                          activity.processor == last_.processor;
        if (idle) {
            idle_ += now - last_look_;
            if (input_taken_ && rules_.work_done && rules_.work_done()) {
                idle_after_work_ += now - last_look_;
            }
        }
        last_look_ = now;
        last_ = activity;
        if (idle_ >= rules_.idle) {
            return WaitOutcome{WaitEnd::idle};
        }
        if (!activity.known) {
            if (now - start_ >= rules_.unseen) {
                return WaitOutcome{WaitEnd::unseen};
            }
            return std::nullopt;
        }
        if (const auto waiting = waits_for_input(child, activity)) {
            return waiting;
        }
        // Asleep, or sleeping on a clock, since the look before, with nothing run or written.
        const std::size_t written =
            child.out().size() + child.err().size() + child.out_left_out() + child.err_left_out();
        const bool still = idle && written == written_;
        written_ = written;
        const bool asleep = still && activity.asleep() && was_asleep_;
        if (!asleep) {
            asleep_since_ = now;
        }
        was_asleep_ = activity.asleep();
        count(activity, asleep);
        if (!counting_) {
            if (activity.processor - counted_from_ >= rules_.starting) {
                return WaitOutcome{WaitEnd::slow_start};
            }
            return std::nullopt;
        }
        return over_a_limit(activity, now);
    }

private:
    // Its processor time counts towards the timeout once it has read all its input, or once it
    // waits with nothing to wake it and input still unread; before, towards its start.
    void count(const Activity& activity, bool asleep) {
        const bool taken = rules_.input_taken ? rules_.input_taken() : true;
        if (!started_) {
            started_ = true;
            counted_from_ = activity.processor;
        }
        if (!counting_ && (taken || asleep)) {
            counting_ = true;
            input_taken_ = taken && static_cast<bool>(rules_.input_taken);
            counted_from_ = activity.processor;
        } else if (counting_ && !input_taken_ && rules_.input_taken && taken) {
            input_taken_ = true;  // it read on after a wait: its work counts from here
            counted_from_ = activity.processor;
        }
    }

    // The processes are looked at one after another, so a process started meanwhile may be
    // missed: a wait counts once a second look finds nothing run in between.
    std::optional<WaitOutcome> waits_for_input(ChildProcess& child, const Activity& activity) {
        const bool waits = rules_.until_waits_for_input && child.ran_since_typed(activity) &&
                           activity.waits_for_input();
        const bool confirmed = waits && seemed_waiting_ && activity.runs == waiting_runs_;
        seemed_waiting_ = waits;
        waiting_runs_ = activity.runs;
        if (confirmed) {
            return WaitOutcome{WaitEnd::waits_for_input};
        }
        return std::nullopt;
    }

    // The limits that hold once its processor time counts; the quick ones where runs before it,
    // having taken all their input, hung as it does now.
    std::optional<WaitOutcome> over_a_limit(const Activity& activity, Clock::time_point now) {
        const auto limit = [&](WaitEnd end, milliseconds whole) {
            const bool quick = input_taken_ && rules_.hung_before && whole > rules_.quick &&
                               rules_.hung_before(end);
            return std::pair{quick ? rules_.quick : whole, quick};
        };
        if (const auto [most, quick] = limit(WaitEnd::loops, rules_.processor);
            activity.processor - counted_from_ >= most) {
            return WaitOutcome{WaitEnd::loops, quick};
        }
        if (const auto [most, quick] = limit(WaitEnd::asleep, rules_.asleep);
            was_asleep_ && now - asleep_since_ >= most) {
            return WaitOutcome{WaitEnd::asleep, quick};
        }
        // Idle once its work is done, however often it wakes to write a little: a sleep on a
        // clock, or a drip of output, is a hang then. Before, a program that thinks between its
        // prompts only sleeps on its way.
        if (input_taken_ && rules_.sleeping) {
            if (const auto [most, quick] = limit(WaitEnd::sleeps, *rules_.sleeping);
                idle_after_work_ >= most) {
                return WaitOutcome{WaitEnd::sleeps, quick};
            }
        }
        return std::nullopt;
    }

public:
    bool seemed_waiting() const { return seemed_waiting_; }

private:
    const WaitRules& rules_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_look_ = start_;
    Clock::duration idle_{0};
    Activity last_{};
    bool started_ = false;
    bool counting_ = false;     // its processor time counts towards `processor`
    bool input_taken_ = false;  // ... since it read all its input
    std::chrono::microseconds counted_from_{0};
    bool was_asleep_ = false;
    Clock::time_point asleep_since_ = start_;
    Clock::duration idle_after_work_{0};
    std::size_t written_ = 0;
    bool seemed_waiting_ = false;
    std::uint64_t waiting_runs_ = 0;
};

}  // namespace

WaitOutcome wait_for_run(ChildProcess& child, const WaitRules& rules,
                         const std::function<bool()>& done) {
    Watch watch(rules);
    const Clock::time_point end = Clock::now() + rules.idle * far_multiple;
    milliseconds between = first_look;
    Clock::time_point next_limit_look = Clock::now();
    for (;;) {
        if (child.exchange(std::min(Clock::now() + between, end), done)) {
            return {};
        }
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            return WaitOutcome{WaitEnd::far};
        }
        // A poll interval: how far past its limit it may go before it is stopped.
        constexpr milliseconds limit_look{100};
        if (rules.over_limit && now >= next_limit_look) {
            next_limit_look = now + limit_look;
            if (rules.over_limit()) {
                return WaitOutcome{WaitEnd::over_limit};
            }
        }
        between = std::min(between * 2, rarest_look);
        if (const std::optional<WaitOutcome> outcome = watch.look(child, now)) {
            if (outcome->end == WaitEnd::waits_for_input) {
                // All it wrote before it began to wait has been written: take it.
                child.collect();
                return done() ? WaitOutcome{} : *outcome;
            }
            return *outcome;
        }
        if (watch.seemed_waiting()) {
            between = first_look;  // a look soon after confirms it
        }
    }
}

}  // namespace purrvale::check
