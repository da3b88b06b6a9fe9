#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "checker/judging/text_difference.hpp"
#include "checker/running/session_run.hpp"

namespace purrvale::check {

// What a failing run showed, for finding the common mistake behind it.
struct Failure {
    std::string_view expected;
    std::string_view actual;
    const RunReport& run;
    std::optional<Difference> difference;
    bool details_on = false;
    std::string_view input;  // what was typed
};

// A hint where the failure matches a common mistake: an amount not 6 wide in the statement, a
// cent off in the interest or the minimum, a line end missing or doubled, a prompt's text, the
// number of payments off by one, a program that waits at the pause, and others. Empty when
// none matches.
std::string hint_for(const Failure& failure);

}  // namespace purrvale::check
