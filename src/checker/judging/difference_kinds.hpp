#pragma once

// The kinds of difference a teacher may choose to tolerate (--tolerate). A failing run's
// differences are all of some kinds when it ended as a right program does (by itself, with exit
// status 0, having taken all its input) and its output is the shop's once those kinds are
// passed over: blanks at the ends of lines, white space inside them, letter case, blank lines;
// and whatever it wrote on standard error. The kinds found are the fewest that explain it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/model/run_report.hpp"

namespace purrvale::check {

// Each kind as the command line names it ("trailing-blanks") and as a report says it.
struct DifferenceKind {
    const char* option;
    const char* said;
};

const std::vector<DifferenceKind>& difference_kinds();

// What of a run's output is the shop's: all of it; or what comes first, where the input ends
// and what follows is open (then its exit status and standard error are its own too).
enum class Compared { whole, what_comes_first };

// The fewest kinds (their options' names) whose passing over makes the run agree; none where
// no kinds do, or where its output is too large to look at.
std::optional<std::vector<std::string>> kinds_of_difference(std::string_view expected,
                                                            const RunReport& run,
                                                            Compared compared = Compared::whole);

}  // namespace purrvale::check
