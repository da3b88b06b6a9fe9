#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace purrvale::check {

// A command line that cannot be split: a quote left open, or a backslash at its very end.
class CommandLineError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A command line as one text, split into words as a shell splits it: at blanks and tabs,
// outside quotes; '…' keeps everything, "…" everything but a backslash before $ ` " \, and a
// backslash outside quotes keeps the next character. A # that starts a word starts a comment.
// Nothing else is expanded: no variables, no patterns, no ~. Throws CommandLineError.
std::vector<std::string> command_words(std::string_view command);

// A word as a POSIX shell reads it back: as it is where that is safe, else in single quotes;
// a word with control characters in $'…', which bash and zsh read, so that none reaches a
// terminal raw.
std::string shell_quoted(std::string_view word);

}  // namespace purrvale::check
