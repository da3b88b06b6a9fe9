#include "checker/engine/check_suite.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "checker/judging/expected_output.hpp"
#include "checker/judging/kept_output.hpp"
#include "checker/judging/screen_problem.hpp"
#include "checker/judging/watched_problem.hpp"
#include "checker/plan/named_checks.hpp"
#include "checker/plan/session_generator.hpp"
#include "checker/running/program_locale.hpp"
#include "checker/running/terminal_run.hpp"
#include "checker/running/watched_run.hpp"
#include "checker/util/shown_name.hpp"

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
    if (options.on_judged) {
        options.on_judged(result);
    }
    keep_what_reports_show(result.run, result.judgement);
    return result;
}

// Runs tasks on worker threads; the first program or sandbox that cannot be started stops the
// rest, and its error is thrown again here.
class Workers {
public:
    void start(const std::function<void()>& work) {
        threads_.emplace_back([this, work] {
            try {
                work();
            } catch (const std::runtime_error&) {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (!failure_) {
                    failure_ = std::current_exception();
                }
                stopped_ = true;
            }
        });
    }

    bool stopped() const { return stopped_; }

    void finish() {
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    Workers(Workers&&) = delete;
    Workers& operator=(Workers&&) = delete;
    ~Workers() {
        stopped_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

private:
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::exception_ptr failure_;
    std::atomic<bool> stopped_{false};
};

std::optional<ShrinkReport> shrink_first_failure(const std::vector<Session>& sessions,
                                                 const SuiteResult& suite,
                                                 const CheckOptions& options,
                                                 Leftovers& leftovers) {
    const auto failing = std::find_if(suite.random.begin(), suite.random.end(),
                                      [](const CheckResult& r) { return !r.judgement.agrees; });
    if (failing == suite.random.end()) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(failing - suite.random.begin());
    const std::unique_ptr<ProgramHost> host = make_host(options.sandbox, leftovers);
    const FailureKind kind = failure_kind(*failing);
    const std::string name = random_session_name(index + 1) + ", shrunk";
    std::optional<CheckResult> last_failure;
    const Shrunk shrunk = shrink(
        sessions[index],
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
    report.steps_before = sessions[index].steps.size();
    report.steps_after = shrunk.session.steps.size();
    report.tries = shrunk.tries;
    report.out_of_budget = shrunk.out_of_budget;
    return report;
}

}  // namespace

std::string kind_name(CheckKind kind) {
    switch (kind) {
        case CheckKind::named:
            return "named";
        case CheckKind::watched:
            return "typed line by line";
        case CheckKind::terminal:
            return "on a terminal";
        case CheckKind::random:
            return "random";
    }
    return {};
}

std::string program_text(const std::vector<std::string>& program) {
    std::string text;
    for (const std::string& word : program) {
        text += (text.empty() ? "" : " ") + shown_name(word);
    }
    return text;
}

std::string random_session_name(std::size_t number) {
    return "random session " + std::to_string(number);
}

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

// The named check that also runs in a locale with a decimal comma.
constexpr std::string_view typical_visit = "the typical visit";

bool chosen(const CheckOptions& options, const std::string& name) {
    return options.only.empty() ||
           std::any_of(options.only.begin(), options.only.end(), [&](const std::string& pattern) {
               return pattern == name || fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
           });
}

std::vector<std::string> named_check_names(const CheckOptions& options) {
    std::vector<std::string> names;
    const auto add = [&names](const auto& checks) {
        std::transform(checks.begin(), checks.end(), std::back_inserter(names),
                       [](const auto& check) { return check.name; });
    };
    add(named_checks());
    add(input_end_checks());
    add(watch_checks());
    if (options.terminal) {
        add(terminal_checks());
    }
    if (const std::optional<std::string> locale = decimal_comma_locale()) {
        names.push_back(std::string(typical_visit) + " in the locale " + *locale);
    }
    return names;
}

SuiteResult run_suite(const CheckOptions& given, Leftovers& leftovers, const Progress& progress) {
    CheckOptions options = given;
    if (!chosen(options, random_sessions_name)) {
        options.sessions = 0;
    }
    // The runs of the plain list, in its order: the named checks, those that end the input, the
    // random sessions.
    HangWatch hangs(named_checks().size() + input_end_checks().size() + options.sessions);
    options.sandbox.program = options.program;
    options.limits.hangs = &hangs;
    DetailsProbe probe = choose_details(options, leftovers);
    options.details = probe.choice.mode;
    const std::vector<NamedCheck>& named = named_checks();
    const std::vector<InputEndCheck>& input_ends = input_end_checks();
    const std::vector<WatchCheck>& watched = watch_checks();
    const std::vector<TerminalCheck> no_terminal_checks;
    const std::vector<TerminalCheck>& on_terminal =
        options.terminal ? terminal_checks() : no_terminal_checks;
    const std::optional<std::string> comma_locale = decimal_comma_locale();
    std::vector<Session> sessions;
    sessions.reserve(options.sessions);
    for (std::size_t i = 0; i < options.sessions; ++i) {
        sessions.push_back(random_session(options.seed + i));
    }

    SuiteResult suite;
    suite.details = probe.choice;
    // In the order reported: named, ending input, typed line by line, on a terminal.
    const std::size_t first_watched = named.size() + input_ends.size();
    const std::size_t first_terminal = first_watched + watched.size();
    const std::size_t under_locale = first_terminal + on_terminal.size();
    suite.named.resize(under_locale + (comma_locale ? 1 : 0));
    suite.decimal_comma_locale = comma_locale;
    suite.random.resize(sessions.size());
    const std::vector<std::string> names = named_check_names(options);
    const std::size_t total = static_cast<std::size_t>(std::count_if(
                                  names.begin(), names.end(),
                                  [&](const std::string& name) { return chosen(options, name); })) +
                              suite.random.size();
    std::atomic<std::size_t> done{0};
    const auto finished_one = [&] { progress(++done, total); };
    for (std::size_t i = 0; i < probe.results.size(); ++i) {
        CheckResult& result = probe.results[i];
        if (!chosen(options, result.name)) {
            continue;  // run only to decide the details
        }
        result.judgement =
            judge(result.input, result.run, options.details, limits_for(options, i, result.input));
        suite.named[i] = settled(std::move(result), options);
        finished_one();
    }

    Workers workers;
    for (std::size_t i = 0; i < watched.size(); ++i) {
        if (!chosen(options, watched[i].name)) {
            continue;
        }
        workers.start([&, i] {
            const std::unique_ptr<ProgramHost> host = make_host(options.sandbox, leftovers);
            suite.named[first_watched + i] = settled(
                timed([&] { return run_watch_check(watched[i], options, *host); }), options);
            finished_one();
        });
    }
    for (std::size_t i = 0; i < on_terminal.size(); ++i) {
        if (!chosen(options, on_terminal[i].name)) {
            continue;
        }
        workers.start([&, i] {
            const std::unique_ptr<ProgramHost> host = make_host(options.sandbox, leftovers);
            suite.named[first_terminal + i] = settled(
                timed([&] { return run_terminal_check(on_terminal[i], options, *host); }), options);
            finished_one();
        });
    }
    if (comma_locale) {
        // The typical visit where numbers have a decimal comma: the shop's output is the same.
        workers.start([&] {
            CheckOptions localised = options;
            localised.program.insert(
                localised.program.begin(),
                {"/usr/bin/env", "LANG=" + *comma_locale, "LC_ALL=" + *comma_locale});
            const std::unique_ptr<ProgramHost> host = make_host(options.sandbox, leftovers);
            const NamedCheck& typical =
                *std::find_if(named.begin(), named.end(),
                              [](const NamedCheck& check) { return check.name == typical_visit; });
            const std::string name = typical.name + " in the locale " + *comma_locale;
            if (chosen(options, name)) {
                localised.limits.hangs = nullptr;
                suite.named[under_locale] =
                    settled(timed([&] {
                                return run_check(name, CheckKind::named, typical.input, localised,
                                                 std::numeric_limits<std::size_t>::max(), *host);
                            }),
                            options);
            }
            finished_one();
        });
    }
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> random_timeouts{0};
    const auto enough_timeouts = [&] {
        return !options.all_sessions && random_timeouts >= timeouts_to_stop;
    };
    const std::size_t tasks = first_watched + sessions.size();
    for (unsigned job = 0; job < std::max(1U, options.jobs); ++job) {
        workers.start([&] {
            const std::unique_ptr<ProgramHost> host = make_host(options.sandbox, leftovers);
            for (std::size_t task = next++; task < tasks && !workers.stopped(); task = next++) {
                if (task < probe.results.size()) {
                    continue;  // run to decide the details, and judged already
                }
                if (task < first_watched &&
                    !chosen(options, task < named.size() ? named[task].name
                                                         : input_ends[task - named.size()].name)) {
                    continue;
                }
                if (task < named.size()) {
                    suite.named[task] =
                        settled(timed([&] {
                                    return run_check(named[task].name, CheckKind::named,
                                                     named[task].input, options, task, *host);
                                }),
                                options);
                } else if (task < first_watched) {
                    suite.named[task] =
                        settled(timed([&] {
                                    return run_input_end_check(input_ends[task - named.size()],
                                                               options, task, *host);
                                }),
                                options);
                } else if (!enough_timeouts()) {
                    const std::size_t i = task - first_watched;
                    suite.random[i] =
                        settled(timed([&] {
                                    return run_check(random_session_name(i + 1), CheckKind::random,
                                                     input_text(sessions[i]), options, task, *host);
                                }),
                                options);
                    random_timeouts += suite.random[i].run.timed_out ? 1 : 0;
                }
                finished_one();
            }
        });
    }
    workers.finish();
    // The checks that --only left out hold no result.
    suite.named.erase(std::remove_if(suite.named.begin(), suite.named.end(),
                                     [](const CheckResult& result) { return result.name.empty(); }),
                      suite.named.end());
    // Sessions are taken in order, so those not run are the last ones. Past the one that timed
    // out the `timeouts_to_stop`-th time, none counts, even one that ran beside it: which ran
    // then depends on how the jobs went, and the result must not.
    auto not_run = std::find_if(suite.random.begin(), suite.random.end(),
                                [](const CheckResult& r) { return r.name.empty(); });
    if (!options.all_sessions) {
        std::size_t timeouts = 0;
        const auto last_counted =
            std::find_if(suite.random.begin(), not_run, [&](const CheckResult& session) {
                return session.run.timed_out && ++timeouts == timeouts_to_stop;
            });
        not_run = last_counted == not_run ? not_run : last_counted + 1;
    }
    suite.random_not_run = static_cast<std::size_t>(suite.random.end() - not_run);
    suite.random.erase(not_run, suite.random.end());
    suite.shrunk = shrink_first_failure(sessions, suite, options, leftovers);
    return suite;
}

}  // namespace purrvale::check
