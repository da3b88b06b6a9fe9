#include "checker/running/watched_run.hpp"

#include <chrono>
#include <string>

namespace purrvale::check {
namespace {

using std::chrono::milliseconds;

// Where the run's processes cannot be seen (and only there does the clock decide): how long a
// program that should wait is watched for ending after it has read a line.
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
                watched.seen = WatchedRun::Seen::ended_too_soon;
                watched.line = i;
                watched.at_pause_enter = is_pause_enter(check, i);
                break;
            }
        } else {
            WaitRules ending = line_rules(limits, true);
            ending.until_waits_for_input = true;
            const WaitOutcome waited = wait_for_run(child, ending, [&] { return child.ended(); });
            if (!child.ended()) {
                watched.seen = WatchedRun::Seen::did_not_end;
                watched.line = i;
                watched.waited = waited.end;
                watched.rules = ending;
                break;
            }
        }
    }
    child.end_input();
    finish_run(child, limits, watched.run);
    return watched;
}

}  // namespace purrvale::check
