/*
 * Turns the first terminal screen that differed from the shop's into a problem sentence and a
 * hint. screen_problem picks one of three cases by watched.seen: the screen fell short of the
 * wanted text, it showed more before an answer was due, or it showed text the shop never writes
 * there. The helpers name the typed line and describe how the checker waited.
 */
#include "checker/judging/screen_problem.hpp"

#include "checker/util/seconds_text.hpp"
#include "checker/util/visible_text.hpp"

namespace purrvale::check {
namespace {

// The text's last line, its line end included.
std::string last_line(const std::string& text) {
    // Searching back from the second-to-last character skips a final line end: for "a\nb\n" it
    // finds the newline at index 1, so the result is "b\n". A text of one or no characters is
    // returned whole.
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
        case WaitEnd::over_limit:
            break;
    }
    // The unseen, done and over_limit cases, and any value the switch does not name, get the plain
    // wait.
    return " within " + seconds_text(rules.unseen);
}

}  // namespace

WatchedProblem screen_problem(const TerminalCheck& check, const TerminalRun& watched) {
    WatchedProblem found;
    if (watched.seen == TerminalRun::Seen::the_shops) {
        return found;
    }
    // at throws if watched.line lies past the check's lines.
    const std::string line = line_number(watched.line, check.lines.at(watched.line));
    const std::string& screen = watched.screen;
    if (watched.seen == TerminalRun::Seen::short_of_the_shop) {
        // substr needs the screen to be no longer than the wanted text; the rest of wanted is what
        // was missing, and only its last line is quoted.
        found.problem = "Before " + line + " was typed, the screen did not show " +
                        visible(last_line(watched.wanted.substr(screen.size()))) +
                        while_waiting(watched.waited, watched.rules) +
                        ", though the shop writes it first.";
        found.hint =
            "The prompt was not on the screen when the program waited: either its output is held "
            "in a buffer (flush standard output before each read), or it reads all of its input "
            "before it answers (read one answer at a time, as it is typed).";
        return found;
    }
    // In both remaining cases the screen runs past the wanted text, and the part beyond it is the
    // extra text.
    const std::string extra = visible(screen.substr(watched.wanted.size()));
    if (watched.seen == TerminalRun::Seen::answered_too_soon) {
        found.problem = "Before " + line + " was typed, it wrote " + extra +
                        ", which the shop writes only after reading that line.";
        found.hint =
            "A console hands the program a line at a time, when Enter is pressed: a message must "
            "wait until the program has read what it answers (the amount after an unknown "
            "product code, too).";
        return found;
    }
    // Not an answer given too early: the shop does not write it after the line either.
    found.problem = "Before " + line + " was typed, it wrote " + extra +
                    ", which the shop does not write there, before or after reading that line.";
    found.hint = "The shop writes nothing more while it waits for " + line + ", and " + extra +
                 " is not what it writes once the line is read either: is a prompt or a message "
                 "written once too often?";
    return found;
}

}  // namespace purrvale::check
