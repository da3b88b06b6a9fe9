/*
 * Turns a generated Session back into the exact bytes a customer types, and compares steps and
 * sessions field by field.
 */
#include "checker/plan/session.hpp"

#include <tuple>

namespace purrvale::check {
namespace {

bool takes_code_and_amount(StepKind kind) {
    return kind == StepKind::add || kind == StepKind::remove;
}

}  // namespace

bool Step::operator==(const Step& other) const {
    // All seven fields count, even those a step's kind never types, such as a payment's letter.
    return std::tie(kind, before, letter, before_code, code, before_amount, amount) ==
           std::tie(other.kind, other.before, other.letter, other.before_code, other.code,
                    other.before_amount, other.amount);
}

bool Session::operator==(const Session& other) const {
    return steps == other.steps && pause == other.pause;
}

// An add step with before "\n", letter 'a', blanks " ", code 'f', blanks " " and amount "2" types
// "\na f 2"; the pause follows the last step.
std::string input_text(const Session& session) {
    std::string text;
    for (const Step& step : session.steps) {
        text += step.before;
        if (step.kind == StepKind::payment) {
            text += step.amount;
            continue;
        }
        text += step.letter;
        if (takes_code_and_amount(step.kind)) {
            text += step.before_code;
            text += step.code;
            text += step.before_amount;
            text += step.amount;
        }
    }
    return text + session.pause;
}

char first_character(const Step& step) {
    if (!step.before.empty()) {
        return step.before.front();
    }
    if (step.kind == StepKind::payment) {
        // A payment with no blanks before it and an empty amount gives '\0'.
        return step.amount.empty() ? '\0' : step.amount.front();
    }
    return step.letter;
}

}  // namespace purrvale::check
