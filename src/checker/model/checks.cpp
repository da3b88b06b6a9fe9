/*
 * Joins a watched or terminal session's lines, in order with nothing added between them, into the
 * whole input a run is given.
 */
#include "checker/model/checks.hpp"

namespace purrvale::check {

std::string WatchCheck::input() const {
    std::string text;
    for (const WatchedLine& line : lines) {
        text += line.typed;
    }
    return text;
}

std::string TerminalCheck::input() const {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

}  // namespace purrvale::check
