#include "checker/running/watched_run.hpp"

#include <chrono>
#include <string>

#include "checker/judging/judgement.hpp"
#include "checker/judging/text_difference.hpp"

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// Where the run's processes cannot be seen (and only there does the clock decide): how long a
// program that should wait is watched for ending after it has read a line.
constexpr milliseconds settling{300};

bool is_pause_enter(const WatchCheck& check, std::size_t line) {
    return line + 2 == check.lines.size() && check.lines.back().typed == "\n";
}

std::string still_there(WaitEnd waited, const WaitRules& rules) {
    switch (waited) {
        case WaitEnd::waits_for_input:
            return "It waits for another line";
        case WaitEnd::loops:
        case WaitEnd::slow_start:
            return "It is still running, and used " + seconds_text(rules.processor) +
                   " of processor time,";
        case WaitEnd::asleep:
            return "It is still asleep " + seconds_text(rules.asleep);
        case WaitEnd::sleeps:
        case WaitEnd::idle:
            return "It is still asleep on a clock after " + seconds_text(rules.idle) + " in all";
        case WaitEnd::far:
            return "It is still there " + seconds_text(rules.idle * 10) + " later";
        case WaitEnd::unseen:
        case WaitEnd::done:
        case WaitEnd::clock_limit:
        case WaitEnd::over_limit:
            break;
    }
    return "It is still waiting " + seconds_text(rules.unseen);
}

}  // namespace

WatchedRun run_watched(const std::vector<std::string>& argv, const WatchCheck& check,
                       const RunLimits& limits, ProgramHost& host) {
    WatchedRun watched;
    watched.run.input_size = check.input().size();
    ChildProcess child(argv, host, limits.output_cap);
    for (std::size_t i = 0; i < check.lines.size(); ++i) {
        const WatchedLine& line = check.lines[i];
        const bool started = child.input_bytes_taken() > 0;
        child.type(line.typed);
        wait_for_run(child, line_rules(limits, started),
                     [&] { return child.ended() || child.input_taken(); });
        if (!line.then_ends) {
            // Only an end before the pause's Enter leaves the output as the shop's; anywhere
            // else the output shows it. So only there is the program watched until it waits.
            if (is_pause_enter(check, i)) {
                WaitRules settle = line_rules(limits, true);
                settle.until_waits_for_input = true;
                settle.unseen = settling;
                wait_for_run(child, settle, [&] { return child.ended(); });
            }
            if (child.ended()) {
                watched.problem = "It ended after " + visible(line.typed) +
                                  " was typed, where it should wait for another line.";
                if (is_pause_enter(check, i)) {
                    watched.hint =
                        "The closing pause takes two characters: the line end left behind the "
                        "last answer, then the Enter. A pause that takes one ends before the "
                        "customer presses Enter.";
                }
                break;
            }
        } else {
            WaitRules ending = line_rules(limits, true);
            ending.until_waits_for_input = true;
            const WaitOutcome waited = wait_for_run(child, ending, [&] { return child.ended(); });
            if (!child.ended()) {
                watched.problem = still_there(waited.end, ending) + " after " +
                                  visible(line.typed) +
                                  " was typed, where it should end by itself.";
                watched.hint =
                    "The closing pause takes exactly two characters, whatever they are, and then "
                    "the program ends: after \"qx\" they are the 'x' and the line end, after "
                    "\"q\" the line end and the Enter of an empty line.";
                break;
            }
        }
    }
    child.end_input();
    finish_run(child, limits, watched.run);
    return watched;
}

}  // namespace purrvale::check
