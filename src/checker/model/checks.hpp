#pragma once

// The checks a program goes through, each a session of its own kind.
#include <cstddef>
#include <string>
#include <vector>

#include "checker/model/check_results.hpp"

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

// One check of a program's plan, of whichever kind (see CheckKind): its name, and what is typed.
struct Check {
    std::string name;
    CheckKind kind = CheckKind::named;
    std::string input;                 // the whole input, of every kind
    std::vector<WatchedLine> watched;  // typed line by line: each line, and what follows it
    std::vector<std::string> typed;    // on a terminal: each line
    std::string locale;                // in a locale: its name
    std::size_t session = 0;           // a random session: its number, from 1
};

// A session whose input ends where the rules leave open what the program does next. Whatever it
// does, it must end by itself: a program that never does hangs a terminal and floods a pipe.
struct InputEndCheck {
    std::string name;
    std::string input;
};

// What the shop has written each time it waits for the next of `lines`, typed one at a time as
// on a console, and last everything it writes.
struct ExpectedScreens {
    std::vector<std::string> before_line;  // one for each line
    std::string at_end;
    std::string when_input_ended;  // when a read first found no more, or all if none did
};

}  // namespace purrvale::check
