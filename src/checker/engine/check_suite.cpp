#include "checker/engine/check_suite.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "checker/engine/points.hpp"
#include "checker/judging/difference_kinds.hpp"
#include "checker/judging/expected_output.hpp"
#include "checker/judging/kept_output.hpp"
#include "checker/judging/screen_problem.hpp"
#include "checker/judging/watched_problem.hpp"
#include "checker/plan/check_plan.hpp"
#include "checker/plan/named_checks.hpp"
#include "checker/plan/session_generator.hpp"
#include "checker/running/program_locale.hpp"
#include "checker/running/terminal_run.hpp"
#include "checker/running/watched_run.hpp"
#include "checker/util/shown_name.hpp"
#include "checker/util/work_pool.hpp"

namespace purrvale::check {
namespace {

// What went wrong first, so that a shrunk session is kept only while it fails the same way.
enum class FailureKind {
    none,
    timed_out,
    stopped_reading,
    capped,
    limit,
    crashed,
    exit_status,
    errors,
    lingering,
    output
};

FailureKind failure_kind(const CheckResult& result) {
    const RunReport& run = result.run;
    if (result.judgement.agrees) {
        return FailureKind::none;
    }
    if (run.timed_out) {
        return FailureKind::timed_out;
    }
    if (run.stopped_reading) {
        return FailureKind::stopped_reading;
    }
    if (run.output_capped) {
        return FailureKind::capped;
    }
    if (run.limits.any()) {
        return FailureKind::limit;
    }
    if (run.end.signal) {
        return FailureKind::crashed;
    }
    if (run.end.exit_status && *run.end.exit_status != 0) {
        return FailureKind::exit_status;
    }
    if (!run.err.empty()) {
        return FailureKind::errors;
    }
    return run.left_processes ? FailureKind::lingering : FailureKind::output;
}

// A run's limits in its place of the plan: the checker keeps of its output only what a report
// can show, whatever the program writes, unless whole outputs are to be written out.
RunLimits limits_for(const CheckOptions& options, std::size_t slot, std::string_view input) {
    RunLimits limits = options.limits;
    limits.slot = slot;
    const std::size_t on = expected_output(input, true).size();
    const std::size_t off = expected_output(input, false).size();
    const bool detect = options.details == DetailsMode::detect;
    limits.expected_size = detect                               ? std::min(on, off)
                           : options.details == DetailsMode::on ? on
                                                                : off;
    if (!options.whole_outputs) {
        limits.keep = {std::max(on, off) + kept_beyond_expected, kept_errors, kept_error_end};
    }
    return limits;
}

CheckResult run_check(const std::string& name, CheckKind kind, const std::string& input,
                      const CheckOptions& options, std::size_t slot, ProgramHost& host) {
    CheckResult result{name, kind, input, {}, {}, {}};
    const RunLimits limits = limits_for(options, slot, input);
    result.run = run_with_input(options.program, input, limits, host);
    result.judgement = judge(input, result.run, options.details, limits);
    return result;
}

CheckResult run_input_end_check(const InputEndCheck& check, const CheckOptions& options,
                                std::size_t slot, ProgramHost& host) {
    RunLimits limits = limits_for(options, slot, check.input);
    limits.output_cap = output_before_input_ends(check.input, true).size() + most_after_input_ends;
    // What it writes once its input has ended is its own: its work is done before that.
    limits.expected_size = output_before_input_ends(check.input, false).size();
    CheckResult result{check.name, CheckKind::named, check.input, {}, {}, {}};
    result.run = run_with_input(options.program, check.input, limits, host);
    result.judgement = judge_input_end(check.input, result.run, options.details, limits);
    return result;
}

// A check that watched the program as it ran: what it saw comes first, with its own hint.
CheckResult watched_result(const std::string& name, CheckKind kind, const std::string& input,
                           const RunReport& run, const std::string& problem,
                           const std::string& hint, const CheckOptions& options) {
    CheckResult result{name, kind, input, run, {}, {}};
    result.judgement = judge(input, run, options.details, options.limits);
    if (!problem.empty()) {
        result.judgement.agrees = false;
        result.judgement.problems.insert(result.judgement.problems.begin(), problem);
        // Where the watcher has no hint of its own, the output's hint says what went wrong.
        if (!hint.empty() || result.judgement.hint.empty()) {
            result.judgement.hint = hint.empty() ? problem : hint;
        }
    }
    return result;
}

// The checks that type line by line watch a run as it goes, one run each: no run before them
// tells how they hang.
RunLimits unwatched_limits(const CheckOptions& options) {
    RunLimits limits = options.limits;
    limits.hangs = nullptr;
    return limits;
}

CheckResult run_terminal_check(const TerminalCheck& check, const CheckOptions& options,
                               ProgramHost& host) {
    const ShopScreens shop{expected_screens(check.lines, true),
                           expected_screens(check.lines, false), options.details};
    const TerminalRun watched =
        run_on_terminal(options.program, check, shop, unwatched_limits(options), host);
    const WatchedProblem problem = screen_problem(check, watched);
    return watched_result(check.name, CheckKind::terminal, check.input(), watched.run,
                          problem.problem, problem.hint, options);
}

CheckResult run_watch_check(const WatchCheck& check, const CheckOptions& options,
                            ProgramHost& host) {
    const WatchedRun watched = run_watched(options.program, check, unwatched_limits(options), host);
    const WatchedProblem problem = watched_problem(check, watched);
    return watched_result(check.name, CheckKind::watched, check.input(), watched.run,
                          problem.problem, problem.hint, options);
}

// Runs one check, and notes how long it took.
template <typename Run>
CheckResult timed(const Run& run) {
    const auto started = Clock::now();
    CheckResult result = run();
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return result;
}

// Hands a judged check to whoever keeps whole outputs, then keeps only what the reports show.
CheckResult settled(CheckResult result, const CheckOptions& options) {
    // What kinds a failing run's differences are of, only where the teacher tolerates some: the
    // look takes the whole output, a few times over.
    Judgement& judgement = result.judgement;
    if (!options.tolerate.empty() && !judgement.agrees) {
        judgement.difference_kinds = kinds_of_difference(
            judgement.expected, result.run,
            judgement.expected_of == Judgement::Of::before_input_ends ? Compared::what_comes_first
                                                                      : Compared::whole);
    }
    judgement.tolerated = tolerated_text(judgement, options.tolerate);
    if (options.on_judged) {
        options.on_judged(result);
    }
    keep_what_reports_show(result.run, result.judgement);
    return result;
}

std::optional<ShrinkReport> shrink_first_failure(const CheckOptions& options,
                                                 const SuiteResult& suite, Leftovers& leftovers) {
    const auto failing = std::find_if(suite.random.begin(), suite.random.end(),
                                      [](const CheckResult& r) { return !r.judgement.agrees; });
    if (failing == suite.random.end()) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(failing - suite.random.begin());
    const Session first = random_session(options.seed + index);
    const std::unique_ptr<ProgramHost> host = make_host(options.sandbox, leftovers);
    const FailureKind kind = failure_kind(*failing);
    const std::string name = random_session_name(index + 1) + ", shrunk";
    std::optional<CheckResult> last_failure;
    const Shrunk shrunk = shrink(
        first,
        [&](const Session& candidate) {
            CheckResult result = timed([&] {
                return run_check(name, CheckKind::random, input_text(candidate), options,
                                 std::numeric_limits<std::size_t>::max(), *host);
            });
            if (failure_kind(result) != kind) {
                return false;
            }
            last_failure = std::move(result);
            return true;
        },
        options.shrink_limits);
    ShrinkReport report;
    // Every failing candidate is taken, so the last one run is the shrunk session.
    report.result = last_failure ? *last_failure : *failing;
    report.result.name = name;
    report.session_number = index + 1;
    report.steps_before = first.steps.size();
    report.steps_after = shrunk.session.steps.size();
    report.tries = shrunk.tries;
    report.out_of_budget = shrunk.out_of_budget;
    return report;
}

}  // namespace

namespace {

// How the payment details are judged, and the runs of the first named checks that decided it,
// kept as those checks' results once judged, so that none is run twice.
struct DetailsProbe {
    DetailsChoice choice;
    std::vector<CheckResult> results;
};

// Where the payment details are to be detected, the named checks decide, once for every run:
// the first that writes anything.
DetailsProbe choose_details(const CheckOptions& options, Leftovers& leftovers) {
    DetailsProbe probe;
    if (options.details != DetailsMode::detect) {
        probe.choice = details_as_told(options.details);
        return probe;
    }
    const std::unique_ptr<ProgramHost> host = make_host(options.sandbox, leftovers);
    for (const NamedCheck& check : named_checks()) {
        probe.results.push_back(timed([&] {
            CheckResult result{check.name, CheckKind::named, check.input, {}, {}, {}};
            result.run =
                run_with_input(options.program, check.input,
                               limits_for(options, probe.results.size(), check.input), *host);
            return result;
        }));
        if (std::optional<DetailsChoice> choice =
                details_from(check.name, probe.results.back().run.out)) {
            probe.choice = *choice;
            return probe;
        }
    }
    probe.choice = {DetailsMode::on, "payment details on, since no named check wrote anything"};
    return probe;
}

}  // namespace

std::vector<std::string> named_check_names(const CheckOptions& options) {
    return check_names(options, decimal_comma_locale());
}

namespace {

// Runs one check of the plan, in slot `slot`, on `host`, and judges it.
CheckResult run_planned(const Check& check, std::size_t slot, const CheckOptions& options,
                        ProgramHost& host) {
    switch (check.kind) {
        case CheckKind::named:
        case CheckKind::random:
            return run_check(check.name, check.kind, check.input, options, slot, host);
        case CheckKind::input_end:
            return run_input_end_check(InputEndCheck{check.name, check.input}, options, slot, host);
        case CheckKind::watched:
            return run_watch_check(WatchCheck{check.name, check.watched}, options, host);
        case CheckKind::terminal:
            return run_terminal_check(TerminalCheck{check.name, check.typed}, options, host);
        case CheckKind::in_locale: {
            // The typical visit where numbers have a decimal comma: the shop's output is the
            // same.
            CheckOptions localised = options;
            localised.program.insert(
                localised.program.begin(),
                {"/usr/bin/env", "LANG=" + check.locale, "LC_ALL=" + check.locale});
            localised.limits.hangs = nullptr;
            CheckResult result = run_check(check.name, CheckKind::in_locale, check.input, localised,
                                           std::numeric_limits<std::size_t>::max(), host);
            return result;
        }
    }
    return {};
}

// Checks that watch a run as it goes are idle while they watch, and run beside the others, a
// worker each.
bool watches(CheckKind kind) {
    return kind == CheckKind::watched || kind == CheckKind::terminal ||
           kind == CheckKind::in_locale;
}

// A program that cannot be started, or no sandbox for it, ends the whole suite: no check of it
// can run. Anything else that goes wrong goes wrong for that check alone.
bool ends_the_suite(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StartError&) {
        return true;
    } catch (const SandboxUnavailable&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The result of a check in which the checker itself failed: the check did not agree, and the
// report says that it was the checker.
CheckResult checker_failed(const Check& check, const std::exception_ptr& failure) {
    const std::string what = failure_text(failure);
    CheckResult result{check.name, check.kind, check.input, {}, {}, {}};
    result.judgement.problems = {"The checker failed in this check, not the program: " + what +
                                 "."};
    result.judgement.hint = "Run the check again; if it fails again, tell the checker's authors.";
    return result;
}

}  // namespace

// Theory of operation. The plan (plan/check_plan) lists every check in the order reported; a
// check's place there is its slot, where its result goes, and which runs come before it (the
// hangs they showed, the timeouts that stop the random sessions). First the named checks decide
// whether the payment details are expected, and those that ran for it are judged as they are.
// Then two pools of workers (util/work_pool) take the rest: the checks that watch a run as it
// goes, a worker each, since they are idle while they watch, and all the others, `jobs` at a
// time, each worker with a host of its own made once. A check that the checker itself fails is
// that check's failure; a program that cannot be started ends it all. Last, the first failing
// random session is shrunk.
SuiteResult run_suite(const CheckOptions& given, Leftovers& leftovers, const Progress& progress) {
    CheckOptions options = given;
    options.sandbox.program = options.program;
    const std::optional<std::string> comma_locale = decimal_comma_locale();
    const std::vector<Check> plan = plan_checks(options, comma_locale);
    HangWatch hangs(plan.size());
    options.limits.hangs = &hangs;
    DetailsProbe probe = choose_details(options, leftovers);
    options.details = probe.choice.mode;

    std::vector<std::optional<CheckResult>> results(plan.size());
    std::atomic<std::size_t> done{0};
    const auto finished_one = [&] { progress(++done, plan.size()); };
    for (std::size_t slot = 0; slot < plan.size(); ++slot) {
        const auto probed =
            std::find_if(probe.results.begin(), probe.results.end(),
                         [&](const CheckResult& result) { return result.name == plan[slot].name; });
        if (probed != probe.results.end()) {
            CheckResult result = std::move(*probed);
            result.judgement = judge(result.input, result.run, options.details,
                                     limits_for(options, slot, result.input));
            results[slot] = settled(std::move(result), options);
            finished_one();
        }
    }
    std::atomic<std::size_t> random_timeouts{0};
    const auto enough_timeouts = [&] {
        return !options.all_sessions && random_timeouts >= timeouts_to_stop;
    };
    const auto run_slot = [&](ProgramHost& host, std::size_t slot) {
        const Check& check = plan[slot];
        if (results[slot] || (check.kind == CheckKind::random && enough_timeouts())) {
            return;
        }
        results[slot] =
            settled(timed([&] { return run_planned(check, slot, options, host); }), options);
        if (check.kind == CheckKind::random && results[slot]->run.timed_out) {
            ++random_timeouts;
        }
        finished_one();
    };
    std::vector<std::size_t> watching;
    std::vector<std::size_t> others;
    for (std::size_t slot = 0; slot < plan.size(); ++slot) {
        (watches(plan[slot].kind) ? watching : others).push_back(slot);
    }
    const auto host_maker = [&] { return make_host(options.sandbox, leftovers); };
    std::vector<std::exception_ptr> watching_failures;
    std::thread watchers([&] {
        watching_failures = run_each(
            watching.size(), static_cast<unsigned>(watching.size()), host_maker,
            [&](const auto& host, std::size_t item) { run_slot(*host, watching[item]); },
            ends_the_suite);
    });
    const std::vector<std::exception_ptr> other_failures = run_each(
        others.size(), options.jobs, host_maker,
        [&](const auto& host, std::size_t item) { run_slot(*host, others[item]); }, ends_the_suite);
    watchers.join();
    // Each pool's failures in the slots of its checks.
    std::vector<std::exception_ptr> failures(plan.size());
    const auto place = [&failures](const std::vector<std::size_t>& slots,
                                   const std::vector<std::exception_ptr>& found) {
        auto failure = found.begin();
        for (const std::size_t slot : slots) {
            failures[slot] = *failure++;
        }
    };
    place(watching, watching_failures);
    place(others, other_failures);
    for (const std::exception_ptr& failure : failures) {
        if (failure && ends_the_suite(failure)) {
            std::rethrow_exception(failure);
        }
    }

    SuiteResult suite;
    suite.details = probe.choice;
    suite.decimal_comma_locale = comma_locale;
    std::size_t planned_random = 0;
    for (std::size_t slot = 0; slot < plan.size(); ++slot) {
        if (failures[slot]) {
            results[slot] = checker_failed(plan[slot], failures[slot]);
        }
        if (plan[slot].kind == CheckKind::random) {
            ++planned_random;
            // Sessions are taken in order, so those not run are the last ones.
            if (results[slot] && suite.random.size() + 1 == plan[slot].session) {
                suite.random.push_back(std::move(*results[slot]));
            }
        } else if (results[slot]) {
            suite.named.push_back(std::move(*results[slot]));
        }
    }
    // Past the session that timed out the `timeouts_to_stop`-th time, none counts, even one that
    // ran beside it: which ran then depends on how the jobs went, and the result must not.
    if (!options.all_sessions) {
        std::size_t timeouts = 0;
        const auto last_counted =
            std::find_if(suite.random.begin(), suite.random.end(), [&](const CheckResult& run) {
                return run.run.timed_out && ++timeouts == timeouts_to_stop;
            });
        if (last_counted != suite.random.end()) {
            suite.random.erase(last_counted + 1, suite.random.end());
        }
    }
    suite.random_not_run = planned_random - suite.random.size();
    suite.shrunk = shrink_first_failure(options, suite, leftovers);
    return suite;
}

}  // namespace purrvale::check
