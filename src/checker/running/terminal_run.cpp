#include "checker/running/terminal_run.hpp"

#include <algorithm>
#include <chrono>

#include "checker/judging/judgement.hpp"
#include "checker/judging/text_difference.hpp"
#include "checker/running/run_wait.hpp"

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// Where the run's processes cannot be seen (and only there does the clock decide): how long the
// screen may take to show what the shop writes before a read, at least (a longer --timeout
// makes it longer too), and how long a screen that shows it is watched for more before the
// next line is typed. Where they can be seen, a screen is complete once the program waits.
constexpr milliseconds least_screen_patience{2000};
constexpr milliseconds quiet{60};

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The text's last line, its line end included.
std::string last_line(const std::string& text) {
    const std::size_t before =
        text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
    return before == std::string::npos ? text : text.substr(before + 1);
}

std::string line_number(std::size_t index, const std::string& line) {
    return "line " + std::to_string(index + 1) + " (" + visible(line) + ")";
}

// How the screen was waited for, as the end of a sentence.
std::string while_waiting(WaitEnd waited, const WaitRules& rules) {
    switch (waited) {
        case WaitEnd::waits_for_input:
            return " when the program waited for that line";
        case WaitEnd::loops:
        case WaitEnd::slow_start:
            return " while the program used " + seconds_text(rules.processor) +
                   " of processor time";
        case WaitEnd::asleep:
            return " while the program slept " + seconds_text(rules.asleep);
        case WaitEnd::sleeps:
        case WaitEnd::idle:
            return " while the program slept on a clock for " + seconds_text(rules.idle);
        case WaitEnd::far:
            return " within " + seconds_text(rules.idle * 10);
        case WaitEnd::unseen:
        case WaitEnd::done:
        case WaitEnd::clock_limit:
        case WaitEnd::over_limit:
            break;
    }
    return " within " + seconds_text(rules.unseen);
}

}  // namespace

TerminalRun run_on_terminal(const std::vector<std::string>& argv, const TerminalCheck& check,
                            const ShopScreens& shop, const RunLimits& limits, ProgramHost& host) {
    TerminalRun watched;
    watched.run.input_size = check.input().size();
    // The screen is complete when the program waits for the line; where that cannot be seen,
    // when the screen has stayed as it is for a moment.
    const auto screen_rules = [&](bool started) {
        WaitRules rules = line_rules(limits, started);
        rules.until_waits_for_input = true;
        rules.unseen = std::max(least_screen_patience, limits.timeout);
        return rules;
    };
    WaitRules quiet_rules = screen_rules(true);
    quiet_rules.unseen = quiet;
    ChildProcess child(argv, host, limits.output_cap, Streams::terminal);
    const ExpectedScreens* screens = shop.mode == DetailsMode::on    ? &shop.details_on
                                     : shop.mode == DetailsMode::off ? &shop.details_off
                                                                     : nullptr;
    if (screens == nullptr) {
        // The shorter first screen is written either way; what it begins with tells the rest.
        const std::size_t either = shop.details_off.before_line.front().size();
        wait_for_run(child, screen_rules(false),
                     [&] { return child.out().size() >= either || child.ended(); });
        screens = starts_with(shop.details_on.at_end, child.out().substr(0, either))
                      ? &shop.details_on
                      : &shop.details_off;
    }
    std::size_t typed = 0;
    for (; typed < check.lines.size() && watched.problem.empty(); ++typed) {
        const std::size_t i = typed;
        const std::string& wanted = screens->before_line[i];
        // A screen that has gone another way than the shop's is no longer watched: its output
        // differs, and the judgement of the whole output says where.
        const auto diverged = [&] {
            return !starts_with(wanted, child.out().substr(0, wanted.size()));
        };
        const WaitRules rules = screen_rules(i > 0);
        const WaitEnd waited = wait_for_run(child, rules, [&] {
                                   return child.out().size() >= wanted.size() || diverged() ||
                                          child.ended() || child.output_capped();
                               }).end;
        if (diverged()) {
            break;
        }
        if (child.out().size() == wanted.size()) {
            wait_for_run(child, quiet_rules,
                         [&] { return child.out().size() > wanted.size() || child.ended(); });
        }
        const std::string& screen = child.out();
        if (screen.size() < wanted.size() && starts_with(wanted, screen) && !child.ended()) {
            const std::string when = while_waiting(waited, rules);
            watched.problem = "Before " + line_number(i, check.lines[i]) +
                              " was typed, the screen did not show " +
                              visible(last_line(wanted.substr(screen.size()))) + when +
                              ", though the shop writes it first.";
            watched.hint =
                "The prompt was not on the screen when the program waited: either its output is "
                "held in a buffer (flush standard output before each read), or it reads all of "
                "its input before it answers (read one answer at a time, as it is typed).";
        } else if (screen.size() > wanted.size() && starts_with(screen, wanted)) {
            const std::string extra = visible(screen.substr(wanted.size()));
            const std::string& after_line =
                i + 1 < screens->before_line.size() ? screens->before_line[i + 1] : screens->at_end;
            if (starts_with(after_line, screen)) {
                watched.problem = "Before " + line_number(i, check.lines[i]) +
                                  " was typed, it wrote " + extra +
                                  ", which the shop writes only after reading that line.";
                watched.hint =
                    "A console hands the program a line at a time, when Enter is pressed: a "
                    "message must wait until the program has read what it answers (the amount "
                    "after an unknown product code, too).";
            } else {
                // Not an answer given too early: the shop does not write it after the line either.
                watched.problem = "Before " + line_number(i, check.lines[i]) +
                                  " was typed, it wrote " + extra +
                                  ", which the shop does not write there, before or after "
                                  "reading that line.";
                watched.hint = "The shop writes nothing more while it waits for " +
                               line_number(i, check.lines[i]) + ", and " + extra +
                               " is not what it writes once the line is read either: is a "
                               "prompt or a message written once too often?";
            }
        }
        if (child.ended()) {
            break;
        }
        child.type(check.lines[i]);
    }
    // After a screen that was wrong, the rest is typed unwatched, so that the run ends as it
    // would and the output is judged whole.
    for (std::size_t i = typed; i < check.lines.size() && !child.ended(); ++i) {
        child.type(check.lines[i]);
    }
    child.end_input();
    finish_run(child, limits, watched.run);
    return watched;
}

}  // namespace purrvale::check
