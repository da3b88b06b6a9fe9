#pragma once

#include <string>
#include <vector>

#include "checker/judging/expected_output.hpp"
#include "checker/judging/judgement.hpp"
#include "checker/running/session_run.hpp"
#include "checker/plan/named_checks.hpp"

namespace purrvale::check {

// A run on a terminal, with what the screen showed where it was not the shop's.
struct TerminalRun {
    RunReport run;
    std::string problem;  // empty when every screen was the shop's
    std::string hint;
};

// The shop's screens with the payment details on and off, and which are expected: a program's
// first line tells, where the details setting is to be detected.
struct ShopScreens {
    ExpectedScreens details_on;
    ExpectedScreens details_off;
    DetailsMode mode = DetailsMode::detect;
};

// Types each line once the screen shows what the shop writes before it reads that line: a
// screen that stays short of it for a while, or that goes beyond it, is a problem.
TerminalRun run_on_terminal(const std::vector<std::string>& argv, const TerminalCheck& check,
                            const ShopScreens& shop, const RunLimits& limits, ProgramHost& host);

}  // namespace purrvale::check
