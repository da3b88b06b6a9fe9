#pragma once

#include <string>
#include <vector>

namespace purrvale::check {

// A session with a name that says what it shows.
struct NamedCheck {
    std::string name;
    std::string input;
};

// One line typed while the program is watched: afterwards it must still be waiting for input,
// or it must end without any more.
struct WatchedLine {
    std::string typed;
    bool then_ends = false;
};

// A session typed line by line, where the rules fix when the program waits.
struct WatchCheck {
    std::string name;
    std::vector<WatchedLine> lines;

    std::string input() const;
};

// A session typed on a terminal, a line at a time: before each line the screen must show what
// the shop has written by then, no less and no more.
struct TerminalCheck {
    std::string name;
    std::vector<std::string> lines;

    std::string input() const;
};

// A session whose input ends where the rules leave open what the program does next. Whatever it
// does, it must end by itself: a program that never does hangs a terminal and floods a pipe.
struct InputEndCheck {
    std::string name;
    std::string input;
};

// Together the named checks cover every behaviour of the order dialogue, the statement and the
// payment plan; each is a session whose whole output the rules fix.
const std::vector<NamedCheck>& named_checks();
const std::vector<WatchCheck>& watch_checks();
const std::vector<TerminalCheck>& terminal_checks();
const std::vector<InputEndCheck>& input_end_checks();

}  // namespace purrvale::check
