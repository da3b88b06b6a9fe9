/*
 * Describes how a run typed line by line broke the rules on ending. Either it ended after a line
 * where it should have waited for another, or it was still there where it should have ended by
 * itself. watched_problem chooses between these by watched.seen and names the typed line.
 * still_there words the state the run was left in, from how the wait ended and from the wait
 * rules.
 */
#include "checker/judging/watched_problem.hpp"

#include "checker/util/seconds_text.hpp"
#include "checker/util/visible_text.hpp"

namespace purrvale::check {
namespace {

std::string still_there(WaitEnd waited, const WaitRules& rules) {
    // Each case words the program's state by the rule that ended the wait; the far case waited ten
    // times the idle time.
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
        case WaitEnd::over_limit:
            break;
    }
    // The unseen, done and over_limit cases, and any value the switch does not name, get the plain
    // wait.
    return "It is still waiting " + seconds_text(rules.unseen);
}

}  // namespace

WatchedProblem watched_problem(const WatchCheck& check, const WatchedRun& watched) {
    WatchedProblem found;
    if (watched.seen == WatchedRun::Seen::as_the_rules_say) {
        return found;
    }
    // at throws if watched.line lies past the check's lines.
    const std::string typed = visible(check.lines.at(watched.line).typed);
    if (watched.seen == WatchedRun::Seen::ended_too_soon) {
        found.problem =
            "It ended after " + typed + " was typed, where it should wait for another line.";
        // The hint about the closing pause is added only where the run ended at that pause's
        // Enter.
        if (watched.at_pause_enter) {
            found.hint =
                "The closing pause takes two characters: the line end left behind the last "
                "answer, then the Enter. A pause that takes one ends before the customer presses "
                "Enter.";
        }
        return found;
    }
    found.problem = still_there(watched.waited, watched.rules) + " after " + typed +
                    " was typed, where it should end by itself.";
    found.hint =
        "The closing pause takes exactly two characters, whatever they are, and then the program "
        "ends: after \"qx\" they are the 'x' and the line end, after \"q\" the line end and the "
        "Enter of an empty line.";
    return found;
}

}  // namespace purrvale::check
