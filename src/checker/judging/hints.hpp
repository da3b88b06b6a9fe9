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

// What a failing run did wrong, in a few sentences: how it ended where that was wrong, what
// differs (a known mistake where one explains the whole difference, else what the difference
// itself shows), and which typed line the difference answers. Empty only for a run that failed
// for no reason the run or its output shows.
std::string hint_for(const Failure& failure);

}  // namespace purrvale::check
