/*
 * Splits a command line into words by shell-like rules, and quotes a word so a shell reads it back
 * as one word. `command_words` walks the characters once, building an optional word so that an
 * empty quoted pair still yields an empty word; a malformed line throws `CommandLineError`.
 * `shell_quoted` picks the lightest form that works: bare, single-quoted, or `$'...'` with hex
 * escapes for control bytes.
 */
#include "checker/util/command_words.hpp"

#include <array>
#include <optional>

namespace purrvale::check {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

}  // namespace

std::vector<std::string> command_words(std::string_view command) {
    std::vector<std::string> words;
    std::optional<std::string> word;  // a word begins with its first character or quote
    for (std::size_t at = 0; at < command.size(); ++at) {
        const char c = command[at];
        if (is_blank(c)) {
            if (word) {
                words.push_back(std::move(*word));
                word.reset();
            }
        } else if (c == '#' && !word) {
            break;
        } else if (c == '\\') {
            if (++at == command.size()) {
                throw CommandLineError("a backslash ends the command line");
            }
            word = word.value_or("") + command[at];
        } else if (c == '\'' || c == '"') {
            const std::size_t close = command.find(c, at + 1);
            std::string quoted;
            std::size_t inner = at + 1;
            if (c == '\'') {
                if (close == std::string_view::npos) {
                    throw CommandLineError("a single quote is not closed");
                }
                quoted = command.substr(inner, close - inner);
                at = close;
            } else {
                for (; inner < command.size() && command[inner] != '"'; ++inner) {
                    // Inside double quotes a backslash is dropped only before $, `, " or \: "\n"
                    // keeps both characters, while "\"" gives a lone quote.
                    const bool escapes = command[inner] == '\\' && inner + 1 < command.size() &&
                                         std::string_view("$`\"\\").find(command[inner + 1]) !=
                                             std::string_view::npos;
                    inner += escapes ? 1 : 0;
                    quoted += command[inner];
                }
                // Reaching the end without a closing quote, including after a trailing backslash,
                // throws.
                if (inner == command.size()) {
                    throw CommandLineError("a double quote is not closed");
                }
                at = inner;
            }
            word = word.value_or("") + quoted;
        } else {
            word = word.value_or("") + c;
        }
    }
    if (word) {
        words.push_back(std::move(*word));
    }
    return words;
}

std::string shell_quoted(std::string_view word) {
    constexpr std::string_view safe =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+./:=@%,";
    // An empty word falls through and comes back as ''.
    if (!word.empty() && word.find_first_not_of(safe) == std::string_view::npos) {
        return std::string(word);
    }
    bool has_control = false;
    for (const char c : word) {
        has_control = has_control || is_control(static_cast<unsigned char>(c));
    }
    if (!has_control) {
        std::string quoted = "'";
        for (const char c : word) {
            // A quote cannot appear inside single quotes, so it closes them, adds an escaped quote
            // and reopens: it's becomes 'it'\''s'.
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return quoted + "'";
    }
    constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string quoted = "$'";
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_control(byte)) {
            quoted += "\\x";
            // High nibble first: a newline, byte 0x0a, becomes \x0a.
            quoted += digits.at(byte >> 4U);
            quoted += digits.at(byte & 0xfU);
        } else if (c == '\'' || c == '\\') {
            quoted += std::string("\\") + c;
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace purrvale::check
