#include "checker/running/terminal_run.hpp"

#include <algorithm>
#include <chrono>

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
    for (; typed < check.lines.size() && watched.seen == TerminalRun::Seen::the_shops; ++typed) {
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
            watched.seen = TerminalRun::Seen::short_of_the_shop;
        } else if (screen.size() > wanted.size() && starts_with(screen, wanted)) {
            const std::string& after_line =
                i + 1 < screens->before_line.size() ? screens->before_line[i + 1] : screens->at_end;
            watched.seen = starts_with(after_line, screen) ? TerminalRun::Seen::answered_too_soon
                                                           : TerminalRun::Seen::wrote_more;
        }
        if (watched.seen != TerminalRun::Seen::the_shops) {
            watched.line = i;
            watched.screen = screen;
            watched.wanted = wanted;
            watched.waited = waited;
            watched.rules = rules;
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
