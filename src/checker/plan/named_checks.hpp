#pragma once

#include <string>
#include <vector>

#include "checker/model/checks.hpp"

namespace purrvale::check {

// Together the named checks cover every behaviour of the order dialogue, the statement and the
// payment plan; each is a session whose whole output the rules fix.
const std::vector<NamedCheck>& named_checks();
const std::vector<WatchCheck>& watch_checks();
const std::vector<TerminalCheck>& terminal_checks();
const std::vector<InputEndCheck>& input_end_checks();

}  // namespace purrvale::check
