#include "checker/running/session_run.hpp"

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// After the program ends, what it wrote last may still be in the pipes.
constexpr milliseconds drain_grace{200};
// Generous: the processor time a program may take to start and read a line, as a virtual
// machine with its compiler does.
constexpr milliseconds line_patience{10000};

HangKind hang_of(WaitEnd end) {
    switch (end) {
        case WaitEnd::loops:
            return HangKind::loops;
        case WaitEnd::asleep:
        case WaitEnd::waits_for_input:
            return HangKind::asleep;
        case WaitEnd::too_long:
        case WaitEnd::done:
            break;
    }
    return HangKind::too_long;
}

// Each limit the timeout.
WaitRules timeout_rules(const RunLimits& limits) {
    WaitRules rules;
    rules.processor = limits.timeout;
    rules.asleep = limits.timeout;
    rules.wall = limits.wall();
    rules.unseen = limits.timeout;
    return rules;
}

}  // namespace

WaitRules finishing_rules(ChildProcess& child, const RunLimits& limits) {
    WaitRules rules = timeout_rules(limits);
    rules.counting = [&child] { return child.input_taken(); };
    if (limits.hangs != nullptr) {
        const HangWatch& hangs = *limits.hangs;
        if (hangs.known(HangKind::loops)) {
            rules.processor = std::min(rules.processor, HangWatch::silence);
        }
        if (hangs.known(HangKind::asleep)) {
            rules.asleep = std::min(rules.asleep, HangWatch::silence);
        }
        if (hangs.known(HangKind::unseen)) {
            rules.unseen = std::min(rules.unseen, HangWatch::silence);
        }
    }
    return rules;
}

WaitRules line_rules(const RunLimits& limits) {
    WaitRules rules;
    rules.processor = std::max(line_patience, limits.timeout);
    rules.asleep = rules.processor;
    rules.wall = limits.wall();
    rules.unseen = rules.processor;
    return rules;
}

void finish_run(ChildProcess& child, const RunLimits& limits, RunReport& report) {
    const WaitRules rules = finishing_rules(child, limits);
    const WaitEnd waited =
        report.stopped_reading
            ? WaitEnd::too_long
            : wait_for_run(child, rules, [&] { return child.output_capped() || child.ended(); });
    const bool ended = child.ended();
    if (ended && !child.output_capped()) {
        child.exchange(Clock::now() + drain_grace, [&] { return child.outputs_closed(); });
        report.left_processes = child.stop_lingering();
    } else {
        report.output_capped = child.output_capped();
        report.timed_out = !report.output_capped && !report.stopped_reading;
        if (report.timed_out) {
            const bool seen = waited != WaitEnd::too_long || child.activity().known;
            report.hang = seen ? hang_of(waited) : HangKind::unseen;
            report.hung_like_before =
                (report.hang == HangKind::loops && rules.processor < limits.timeout) ||
                (report.hang == HangKind::asleep && rules.asleep < limits.timeout) ||
                (report.hang == HangKind::unseen && rules.unseen < limits.timeout);
            if (limits.hangs != nullptr && child.input_taken()) {
                limits.hangs->hung(report.hang);
            }
        }
        child.stop();
    }
    // Whatever was already in the pipes when the group was stopped.
    child.exchange(Clock::now() + drain_grace, [&] { return child.outputs_closed(); });
    report.out = child.out();
    report.err = child.err();
    report.end = child.end();
    report.input_refused = child.input_refused();
    report.input_taken = child.input_bytes_taken();
    report.limits = child.limits_passed();
}

RunReport run_with_input(const std::vector<std::string>& argv, std::string_view input,
                         const RunLimits& limits, ProgramHost& host) {
    RunReport report;
    report.input_size = input.size();
    ChildProcess child(argv, host, limits.output_cap);
    child.type(input);
    child.end_input();
    // A program that reads slowly is given the whole wait again after each piece it takes.
    const WaitRules reading = timeout_rules(limits);
    while (!child.input_written() && !child.output_capped() && !child.ended()) {
        const std::size_t taken = child.input_bytes_taken();
        const WaitEnd waited = wait_for_run(child, reading, [&] {
            return child.input_written() || child.input_bytes_taken() != taken ||
                   child.output_capped() || child.ended();
        });
        if (waited != WaitEnd::done) {
            report.stopped_reading = true;
            break;
        }
    }
    finish_run(child, limits, report);
    return report;
}

}  // namespace purrvale::check
