#include "checker/running/session_run.hpp"

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// After the program ends, what it wrote last may still be in the pipes.
constexpr milliseconds drain_grace{200};

}  // namespace

bool hangs_like_before(ChildProcess& child, const RunLimits& limits) {
    return limits.hangs != nullptr && limits.hangs->known() && child.input_taken() &&
           Clock::now() - child.last_output() >= HangWatch::silence;
}

void finish_run(ChildProcess& child, Clock::time_point deadline, const RunLimits& limits,
                RunReport& report) {
    child.exchange(deadline, [&] {
        if (child.output_capped() || child.ended()) {
            return true;
        }
        report.hung_like_before = hangs_like_before(child, limits);
        return report.hung_like_before;
    });
    const bool ended = child.ended();
    if (ended && !child.output_capped()) {
        child.exchange(Clock::now() + drain_grace, [&] { return child.outputs_closed(); });
        report.left_processes = child.stop_lingering();
    } else {
        report.output_capped = child.output_capped();
        report.timed_out = !report.output_capped && !report.stopped_reading;
        if (report.timed_out && limits.hangs != nullptr && child.input_taken()) {
            limits.hangs->hung();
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
    // A program that reads slowly is given `timeout` after each piece it takes.
    while (!child.input_written() && !child.output_capped() && !child.ended()) {
        const std::size_t taken = child.input_bytes_taken();
        const bool moved = child.exchange(Clock::now() + limits.timeout, [&] {
            return child.input_written() || child.input_bytes_taken() != taken ||
                   child.output_capped() || child.ended();
        });
        if (!moved) {
            report.stopped_reading = true;
            break;
        }
    }
    finish_run(child, report.stopped_reading ? Clock::now() : Clock::now() + limits.timeout, limits,
               report);
    return report;
}

}  // namespace purrvale::check
