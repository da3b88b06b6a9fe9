#pragma once

// What the checks of a program found.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "checker/model/judgement.hpp"
#include "checker/model/run_report.hpp"

namespace purrvale::check {

// The kinds of check, each run its own way: with a whole input (named, one that ends its input
// where the rules leave open what follows, one in a locale with a decimal comma, a random
// session), typed line by line and watched, or typed on a terminal.
enum class CheckKind { named, input_end, in_locale, watched, terminal, random };

// How the check ran, in words, as the reports name it: "named", "typed line by line", "on a
// terminal", "random".
std::string kind_name(CheckKind kind);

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

}  // namespace purrvale::check
