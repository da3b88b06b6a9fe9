/*
 * Turns a run report into a judgement: whether the run agrees with the shop, the problems found,
 * and one hint. judge compares the whole output with the shop's expected output for the input and
 * lists every run problem. judge_input_end compares only the output written before input ends,
 * then reports how the run ended after that, since what a program does then is open as long as it
 * ends. Both first settle whether payment details are expected, which decides the expected text,
 * and both call hint_for only when no other hint was set.
 */
#include "checker/judging/judgement.hpp"

#include "checker/judging/expected_output.hpp"
#include "checker/judging/hints.hpp"
#include "checker/judging/hints/end_hint.hpp"

namespace purrvale::check {
namespace {

constexpr std::string_view notice_line =
    "This version of the sample program prints payment details.\n";

// Whether the payment details are expected: as told, or as the program's first line shows.
bool details_expected(DetailsMode details, std::string_view output) {
    // In detect mode the notice must be the program's first line exactly; a shorter output
    // compares unequal.
    return details == DetailsMode::on || (details == DetailsMode::detect &&
                                          output.compare(0, notice_line.size(), notice_line) == 0);
}

// A lost run says nothing of the program.
constexpr const char* sandbox_failed_hint =
    "The checker lost this run, not the program: run the check again. If it happens again, "
    "the machine may be short of memory or processes.";

// How a run that did not end was seen, as the start of a sentence: which rule stopped it.
std::string still_running(const RunReport& run, const RunLimits& limits) {
    const std::chrono::milliseconds timeout = limits.timeout;
    // A run stopped because it hung like earlier runs is measured by the silence watch, not the
    // full timeout.
    const std::chrono::milliseconds limit = run.hung_like_before ? HangWatch::silence : timeout;
    const std::string as_before =
        run.hung_like_before ? ", as runs before it hung for the whole " + seconds_text(timeout)
                             : "";
    // Each hang kind gives its own sentence; unseen, done and waits_for_input fall through to the
    // general sentence below.
    switch (run.hang) {
        case HangKind::loops:
            return "It is still running after its input ended, and used " + seconds_text(limit) +
                   " of processor time since" + as_before;
        case HangKind::asleep:
            return "It is still running after its input ended, asleep for " + seconds_text(limit) +
                   " with nothing left to wake it" + as_before;
        case HangKind::sleeps:
            return "It sleeps after its input ended: once it had read all of it and written all "
                   "the shop writes, it was idle for " +
                   seconds_text(limit) + ", sleeping on a clock or writing a little now and then" +
                   as_before;
        case HangKind::slow_start:
            // A slow start is measured against start_limit, not the timeout, and gets no as-before
            // ending.
            return "It did not start reading its input within " + seconds_text(limits.start_limit) +
                   " of processor time";
        case HangKind::idle:
            return "It is still running " + seconds_text(limits.idle()) +
                   " after its input ended, idle all that time, asleep on a clock";
        case HangKind::far:
            // The far case reports ten times the idle limit.
            return "It is still running " + seconds_text(limits.idle() * 10) +
                   " after its input ended, the longest any run is waited for";
        case HangKind::over_limit:
            return "It went past a limit of its own";
        case HangKind::unseen:
        case HangKind::done:
        case HangKind::waits_for_input:
            break;
    }
    // With no hang kind to name, the sentence gives either the silence watch or the full timeout.
    return run.hung_like_before
               ? "It is still running after its input ended, silent for " +
                     seconds_text(HangWatch::silence) + as_before
               : "It is still running " + seconds_text(timeout) + " after its input ended";
}

std::vector<std::string> run_problems(const RunReport& run, const RunLimits& limits) {
    // Problems are gathered independently, so one run can report several.
    std::vector<std::string> problems;
    if (run.end.sandbox_failed) {
        problems.emplace_back(
            "The sandbox stopped answering during this run, and what the program did was lost. "
            "The sandbox was made anew for the runs after it.");
    }
    const std::string limit = seconds_text(limits.timeout);
    // A timeout and a hang seen like earlier runs share one sentence, built by still_running from
    // the hang kind.
    if (run.timed_out || run.hung_like_before) {
        problems.push_back(still_running(run, limits) +
                           ": does it wait for more input, or loop when input ends? It was "
                           "stopped.");
    }
    if (run.stopped_reading) {
        // E.g. 100 input bytes with 60 taken reports 40 still untaken.
        problems.push_back(
            "It stopped reading its input: " + std::to_string(run.input_size - run.input_taken) +
            " of " + std::to_string(run.input_size) + " bytes were still untaken after " + limit +
            ". It was stopped.");
    }
    if (run.output_capped) {
        problems.emplace_back("It wrote more than 1 MiB: does it loop? It was stopped.");
    }
    if (run.limits.memory_mib != 0) {
        problems.push_back("It used more than " + std::to_string(run.limits.memory_mib) +
                           " MiB of memory. It was stopped.");
    }
    if (run.limits.processes != 0) {
        problems.push_back("It started more than " + std::to_string(run.limits.processes) +
                           " processes. It was stopped.");
    }
    if (run.limits.file_size_mib != 0) {
        problems.push_back("It tried to write a file of more than " +
                           std::to_string(run.limits.file_size_mib) +
                           " MiB, the most a file may have in the sandbox.");
    }
    // A signal is reported on its own only when no timeout, stopped read, output cap or limit
    // already accounts for the end.
    if (run.end.signal && !run.timed_out && !run.stopped_reading && !run.output_capped &&
        !run.limits.any()) {
        problems.push_back("It was ended by signal " + std::to_string(*run.end.signal) + ", " +
                           signal_name(*run.end.signal) + ".");
    }
    if (run.end.exit_status && *run.end.exit_status != 0) {
        problems.push_back("It ended with exit status " + std::to_string(*run.end.exit_status) +
                           ", not 0.");
    }
    if (!run.err.empty()) {
        // Counts err_left_out together with the bytes in err, while quoting only the ending of
        // err.
        problems.push_back("It wrote " + std::to_string(run.err.size() + run.err_left_out) +
                           " bytes on standard error, ending " +
                           last_error_lines(error_ending(run)) + ".");
    }
    if (run.left_processes) {
        problems.push_back(
            "It left a process running after it ended" +
            (run.left_command.empty() ? std::string() : " (" + visible(run.left_command) + ")") +
            "; it was stopped.");
    }
    return problems;
}

}  // namespace

RunLimits with_timeout(std::chrono::milliseconds timeout) {
    RunLimits limits;
    // Every other limit keeps its default.
    limits.timeout = timeout;
    return limits;
}

Judgement judge_input_end(std::string_view input, const RunReport& run, DetailsMode details,
                          std::chrono::milliseconds timeout) {
    return judge_input_end(input, run, details, with_timeout(timeout));
}

Judgement judge(std::string_view input, const RunReport& run, DetailsMode details,
                std::chrono::milliseconds timeout) {
    return judge(input, run, details, with_timeout(timeout));
}

Judgement judge_input_end(std::string_view input, const RunReport& run, DetailsMode details,
                          const RunLimits& limits) {
    Judgement judgement;
    judgement.details_on = details_expected(details, run.out);
    judgement.expected_of = Judgement::Of::before_input_ends;
    // Only what the shop writes before input ends is expected, and the program's output is cut to
    // that length, so anything written afterwards is never compared.
    judgement.expected = output_before_input_ends(input, judgement.details_on);
    const std::string_view written = run.out;
    judgement.difference =
        first_difference(judgement.expected, written.substr(0, judgement.expected.size()));
    // Tried in order, with at most one branch taken: a hang, endless output, a signal, then limits
    // or a lost sandbox.
    if (run.timed_out || run.hung_like_before) {
        judgement.problems.push_back(still_running(run, limits) +
                                     ". What a program does then is open, but it must end.");
        judgement.hint =
            "At the end of input a read stores nothing, and every read after it finds nothing "
            "too: a dialogue that waits for a certain answer never ends. End it when a read "
            "finds no more input.";
    } else if (run.output_capped) {
        judgement.problems.push_back("It wrote more than " +
                                     std::to_string(most_after_input_ends / 1024) +
                                     " KiB after its input ended, and was stopped. What a "
                                     "program does then is open, but it must end.");
        judgement.hint =
            "At the end of input a read stores nothing: a loop that reads again prints its "
            "prompt for ever. End the dialogue when a read finds no more input.";
    } else if (run.end.signal) {
        // Only a program that wrote all the shop writes before input ends got that far.
        const bool reached_end =
            run.out.size() >= judgement.expected.size() && !judgement.difference;
        judgement.problems.push_back(
            "It was ended by signal " + std::to_string(*run.end.signal) + ", " +
            signal_name(*run.end.signal) +
            (reached_end ? ", after its input ended." : ", before its input ended."));
        if (reached_end) {
            judgement.hint =
                "It crashed where its input ended: every read there finds nothing, and "
                "keeps what its target held.";
        }
    } else if (run.limits.any() || run.end.sandbox_failed) {
        // problems is still empty here, so the assignment loses nothing; an empty hint lets
        // hint_for fill it below unless the sandbox failed.
        judgement.problems = run_problems(run, limits);
        judgement.hint = run.end.sandbox_failed ? sandbox_failed_hint : "";
    }
    // A difference is reported on top of any ending problem.
    if (judgement.difference) {
        judgement.problems.push_back(
            "Before its input ended, its output differs from the shop's "
            "at line " +
            std::to_string(judgement.difference->line) + ", column " +
            std::to_string(judgement.difference->column) + ".");
    }
    judgement.agrees = judgement.problems.empty();
    // hint_for runs only when no hint was set above, with the same cut output that was compared.
    if (!judgement.agrees && judgement.hint.empty()) {
        judgement.hint =
            hint_for(Failure{judgement.expected, written.substr(0, judgement.expected.size()), run,
                             judgement.difference, judgement.details_on, input});
    }
    return judgement;
}

Judgement judge(std::string_view input, const RunReport& run, DetailsMode details,
                const RunLimits& limits) {
    Judgement judgement;
    judgement.details_on = details_expected(details, run.out);
    judgement.expected = expected_output(input, judgement.details_on);
    // Here the whole output is compared, and every run problem is listed.
    judgement.difference = first_difference(judgement.expected, run.out);
    judgement.problems = run_problems(run, limits);
    if (judgement.difference) {
        judgement.problems.push_back("Its output differs from the shop's at line " +
                                     std::to_string(judgement.difference->line) + ", column " +
                                     std::to_string(judgement.difference->column) + ".");
        // Reading only part of the input is mentioned only when the output also differs.
        if (run.input_refused) {
            judgement.problems.push_back("It ended after reading " +
                                         std::to_string(run.input_taken) + " of the " +
                                         std::to_string(run.input_size) +
                                         " bytes of its input, before the rest could be typed.");
        }
    }
    judgement.agrees = judgement.problems.empty();
    // A lost sandbox gets its own hint whatever else was found; run_problems has already reported
    // it, so such a run never agrees.
    if (run.end.sandbox_failed) {
        judgement.hint = sandbox_failed_hint;
    } else if (!judgement.agrees) {
        judgement.hint = hint_for(Failure{judgement.expected, run.out, run, judgement.difference,
                                          judgement.details_on, input});
    }
    return judgement;
}

}  // namespace purrvale::check
