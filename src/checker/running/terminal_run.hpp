#pragma once

#include <string>
#include <vector>

#include "checker/model/checks.hpp"
#include "checker/model/judgement.hpp"
#include "checker/running/run_wait.hpp"
#include "checker/running/session_run.hpp"

namespace purrvale::check {

// A run on a terminal, with what the screen showed where it was not the shop's.
struct TerminalRun {
    RunReport run;
    enum class Seen {
        the_shops,          // every screen was the shop's
        short_of_the_shop,  // before `line` was typed, the screen stayed short of the shop's
        answered_too_soon,  // ... it went past it with what the shop writes after the line
        wrote_more,         // ... it went past it with what the shop never writes there
    };
    Seen seen = Seen::the_shops;
    std::size_t line = 0;
    std::string screen;              // what it showed, where it was not the shop's
    std::string wanted;              // what the shop shows there
    WaitEnd waited = WaitEnd::done;  // how the wait for the screen ended
    WaitRules rules;                 // ... and by which rules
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
