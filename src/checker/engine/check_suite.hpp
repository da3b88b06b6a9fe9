#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker/judging/details_choice.hpp"
#include "checker/judging/judgement.hpp"
#include "checker/running/child_process.hpp"
#include "checker/running/session_run.hpp"
#include "checker/plan/session.hpp"
#include "checker/plan/session_shrinker.hpp"

namespace purrvale::check {

struct CheckResult;

struct CheckOptions {
    std::vector<std::string> program;  // the program and its arguments
    std::size_t sessions = 200;
    std::uint64_t seed = 0;
    DetailsMode details = DetailsMode::detect;
    RunLimits limits;
    unsigned jobs = 1;
    ShrinkLimits shrink_limits;
    SandboxSettings sandbox;
    bool all_sessions = false;  // run every random session, even once they keep timing out
    bool terminal = true;       // run the checks on a terminal too
    // Keep every output whole, as the program wrote it, for --keep; otherwise only what a report
    // shows of it is kept, even while it runs.
    bool whole_outputs = false;
    // Only the checks whose names match one of these (a name, or a pattern with * and ?), and
    // the random sessions only where one matches "random sessions". Empty: every check.
    std::vector<std::string> only;
    // Called with each check of a program once judged, whole, from the thread that ran it.
    std::function<void(const CheckResult&)> on_judged;
};

// Random sessions are not run on once this many of them have timed out: they would too.
constexpr std::size_t timeouts_to_stop = 10;

enum class CheckKind { named, watched, terminal, random };

struct CheckResult {
    std::string name;
    CheckKind kind = CheckKind::named;
    std::string input;
    RunReport run;
    Judgement judgement;
    std::chrono::milliseconds took{0};
};

struct ShrinkReport {
    CheckResult result;  // the run of the shrunk session
    std::size_t session_number = 0;
    std::size_t steps_before = 0;
    std::size_t steps_after = 0;
    std::size_t tries = 0;
    bool out_of_budget = false;
};

struct SuiteResult {
    std::vector<CheckResult> named;  // the named checks, those typed line by line, on a terminal
    std::vector<CheckResult> random;
    std::optional<ShrinkReport> shrunk;  // the first failing random session, cut down
    std::size_t random_not_run = 0;      // after `timeouts_to_stop` of them timed out
    DetailsChoice details;               // how every output was judged
    // The locale with a decimal comma that a named check ran under; none where the machine has
    // none, and the check was left out.
    std::optional<std::string> decimal_comma_locale;

    bool all_agree() const;
    std::size_t random_agreeing() const;
    // The check that took longest, named and random alike; none where nothing ran.
    const CheckResult* slowest() const;
    // Every session that was to run: those not run count as not agreeing.
    std::size_t random_planned() const { return random.size() + random_not_run; }
};

// Called after each check, from whichever thread ran it.
using Progress = std::function<void(std::size_t done, std::size_t total)>;

// Runs every named check and the random sessions against the program, `jobs` at a time, with the
// checks that type line by line alongside (they are idle while they watch), then shrinks the
// first failing random session. Each job runs its programs in a host of its own, a sandbox
// unless `options.sandbox` says otherwise. Throws StartError when the program cannot be run,
// and SandboxUnavailable when no sandbox can be made.
SuiteResult run_suite(const CheckOptions& given, Leftovers& leftovers, const Progress& progress);

// Whether the check of this name is run: --only left it in, or there is no --only.
bool chosen(const CheckOptions& options, const std::string& name);

// The name that --only matches for the random sessions.
constexpr const char* random_sessions_name = "random sessions";

// The names of every named check a program goes through with these options, in order.
std::vector<std::string> named_check_names(const CheckOptions& options);

// How the check ran, in words: "named", "typed line by line", "on a terminal", "random".
std::string kind_name(CheckKind kind);

// The command line as one text, its words separated by blanks, each as shown_name shows it.
std::string program_text(const std::vector<std::string>& program);

// The name of the n-th random session (from 1).
std::string random_session_name(std::size_t number);

}  // namespace purrvale::check
