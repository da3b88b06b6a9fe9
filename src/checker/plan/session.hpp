#pragma once

#include <string>
#include <vector>

namespace purrvale::check {

// One answer a customer types: a command with what it takes, or a monthly payment.
enum class StepKind {
    add,              // a command letter, a product code and an amount
    remove,           // the delete command: the same three parts
    checkout,         // the checkout letter
    quit,             // the quit letter
    unknown_command,  // any other command character
    payment,          // a monthly payment typed at a payment prompt
};

// A step as typed: `before` is the white space typed ahead of it. Add and delete take a product
// code and an amount, each with the white space before it; `amount` is the amount's text with
// its sign ("-007"), and for a payment the payment's text ("9.20").
struct Step {
    StepKind kind = StepKind::unknown_command;
    std::string before;
    char letter = 'x';
    std::string before_code;
    char code = 'f';
    std::string before_amount;
    std::string amount;

    bool operator==(const Step& other) const;
};

// A whole visit: its steps, then the characters that the closing pause reads.
struct Session {
    std::vector<Step> steps;
    std::string pause = "\n\n";

    bool operator==(const Session& other) const;
};

// The session's standard input, every character as typed.
std::string input_text(const Session& session);

// The first character a step types, white space before it included.
char first_character(const Step& step);

}  // namespace purrvale::check
