#include "checker/running/watched_run.hpp"

#include <chrono>

#include "checker/judging/judgement.hpp"
#include "checker/judging/text_difference.hpp"

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// Generous: how long a program may take to read a line, or to end when it should.
constexpr milliseconds patience{10000};
// How long a program that should wait is watched for ending after it has read a line.
constexpr milliseconds settling{300};

bool is_pause_enter(const WatchCheck& check, std::size_t line) {
    return line + 2 == check.lines.size() && check.lines.back().typed == "\n";
}

}  // namespace

WatchedRun run_watched(const std::vector<std::string>& argv, const WatchCheck& check,
                       const RunLimits& limits, ProgramHost& host) {
    WatchedRun watched;
    watched.run.input_size = check.input().size();
    ChildProcess child(argv, host, limits.output_cap);
    for (std::size_t i = 0; i < check.lines.size(); ++i) {
        const WatchedLine& line = check.lines[i];
        child.type(line.typed);
        child.exchange(Clock::now() + patience,
                       [&] { return child.ended() || child.input_taken(); });
        if (!line.then_ends) {
            // Only an end before the pause's Enter leaves the output as the shop's; anywhere
            // else the output shows it. So only there is the program watched for a while.
            const milliseconds watched_for = is_pause_enter(check, i) ? settling : milliseconds{0};
            const bool ended =
                child.exchange(Clock::now() + watched_for, [&] { return child.ended(); });
            if (ended) {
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
            child.exchange(Clock::now() + patience,
                           [&] { return child.ended() || hangs_like_before(child, limits); });
            if (!child.ended()) {
                const std::string waited =
                    hangs_like_before(child, limits)
                        ? seconds_text(HangWatch::silence) + ", silent, as runs before it hung,"
                        : seconds_text(patience);
                watched.problem = "It is still waiting " + waited + " after " +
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
    finish_run(child, Clock::now() + limits.timeout, limits, watched.run);
    return watched;
}

}  // namespace purrvale::check
