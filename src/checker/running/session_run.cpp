#include "checker/running/session_run.hpp"

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// Where the run's processes cannot be seen: how long what it wrote last may take to come out of
// the pipes once it has ended. Only there does the clock decide that something it started
// holds them.
constexpr milliseconds drain_grace{200};
// A poll interval while the pipes empty once nothing of the run is left to write to them: it
// changes no verdict.
constexpr milliseconds drain_look{10};
// Generous: the processor time a program may take to read a line, once it has started.
constexpr milliseconds line_patience{10000};

// Each limit the timeout; sleeping after its input, too.
WaitRules timeout_rules(const RunLimits& limits) {
    WaitRules rules;
    rules.starting = limits.start_limit;
    rules.processor = limits.timeout;
    rules.asleep = limits.timeout;
    rules.sleeping = limits.timeout;
    rules.idle = limits.idle();
    rules.unseen = limits.timeout;
    rules.quick = HangWatch::silence;
    rules.over_limit = limits.over_limit;
    return rules;
}

// Reads what is still in the pipes. Where the host sees the run's processes, they are known to
// be gone (or stopped), so the pipes close as soon as they are empty; a process outside the
// run that holds them (without a sandbox, one that left the program's group) is not waited for.
void drain(ChildProcess& child, const RunLimits& limits) {
    if (child.output_capped()) {
        return;  // nothing more of it is read
    }
    const auto closed = [&] { return child.outputs_closed(); };
    if (!child.sees_processes()) {
        child.exchange(Clock::now() + drain_grace, closed);
        return;
    }
    const Clock::time_point far = Clock::now() + limits.idle();
    while (!child.exchange(std::min(Clock::now() + drain_look, far), closed)) {
        if (Clock::now() >= far || child.left_running()) {
            return;
        }
    }
}

}  // namespace

WaitRules finishing_rules(ChildProcess& child, const RunLimits& limits) {
    WaitRules rules = timeout_rules(limits);
    rules.input_taken = [&child] { return child.input_taken(); };
    if (limits.expected_size > 0) {
        rules.work_done = [&child, &limits] {
            return child.out().size() + child.out_left_out() >= limits.expected_size;
        };
    }
    if (limits.hangs != nullptr) {
        rules.hung_before = [&limits](HangKind kind) {
            return limits.hangs->before(limits.slot, kind);
        };
    }
    return rules;
}

WaitRules line_rules(const RunLimits& limits, bool started_reading) {
    WaitRules rules;
    rules.processor = started_reading ? std::max(line_patience, limits.timeout)
                                      : std::max(limits.start_limit, limits.timeout);
    rules.asleep = std::max(line_patience, limits.timeout);
    rules.idle = limits.idle();
    rules.unseen = rules.asleep;
    return rules;
}

void finish_run(ChildProcess& child, const RunLimits& limits, RunReport& report) {
    const WaitRules rules = finishing_rules(child, limits);
    const WaitOutcome waited =
        report.stopped_reading
            ? WaitOutcome{WaitEnd::far}
            : wait_for_run(child, rules, [&] { return child.output_capped() || child.ended(); });
    if (child.ended() && !child.output_capped()) {
        // The run has ended once the last of its processes has: one still there was left
        // running, whatever it does with the output.
        child.collect();
        if (const std::optional<std::string> left = child.left_running()) {
            report.left_processes = true;
            report.left_command = *left;
            child.stop();
        } else if (!child.sees_processes()) {
            child.exchange(Clock::now() + drain_grace, [&] { return child.outputs_closed(); });
            report.left_processes = !child.outputs_closed();
            child.stop();
        }
    } else {
        report.output_capped = child.output_capped();
        report.timed_out = !report.output_capped && !report.stopped_reading;
        report.over_limit = waited.end == WaitEnd::over_limit;
        if (report.timed_out) {
            report.hang = waited.end;
            report.hung_like_before = waited.quick;
            if (limits.hangs != nullptr && child.input_taken()) {
                limits.hangs->hung(limits.slot, waited.end);
            }
        }
        child.stop();
    }
    drain(child, limits);
    child.stop();
    report.out = child.out();
    report.err = child.err();
    report.err_end = child.err_end();
    report.out_left_out = child.out_left_out();
    report.err_left_out = child.err_left_out();
    report.end = child.end();
    report.input_refused = child.input_left_untyped() && !report.stopped_reading;
    report.input_taken = child.input_bytes_taken();
    report.limits = child.limits_passed();
}

RunReport run_with_input(const std::vector<std::string>& argv, std::string_view input,
                         const RunLimits& run_limits, ProgramHost& host) {
    RunReport report;
    report.input_size = input.size();
    const RunLimits& limits = run_limits;
    ChildProcess child(argv, host, limits.output_cap, Streams::pipes, limits.keep);
    child.type(input);
    child.end_input();
    // A program that reads slowly is given the whole wait again after each piece it takes; one
    // that has read nothing yet, its whole start.
    while (!child.input_written() && !child.output_capped() && !child.ended()) {
        const std::size_t taken = child.input_bytes_taken();
        WaitRules reading = timeout_rules(limits);
        reading.sleeping.reset();
        reading.processor = taken == 0 ? limits.start_limit : limits.timeout;
        const WaitOutcome waited = wait_for_run(child, reading, [&] {
            return child.input_written() || child.input_bytes_taken() != taken ||
                   child.output_capped() || child.ended();
        });
        if (waited.end != WaitEnd::done) {
            report.stopped_reading = true;
            break;
        }
    }
    finish_run(child, limits, report);
    return report;
}

}  // namespace purrvale::check
