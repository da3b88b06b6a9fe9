#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "checker/model/check_options.hpp"
#include "checker/plan/session.hpp"

namespace purrvale::check {

struct Shrunk {
    Session session;
    std::size_t tries = 0;
    bool out_of_budget = false;  // it stopped at a limit, not because nothing smaller failed
};

// Cuts a failing session down to a smallest one that still fails: steps are removed, numbers
// made small and white space plain, and every session tried is one whose output the rules fix.
// `fails` runs a session and tells whether it still fails the same way.
// Every session one step smaller or plainer than `session` whose output the rules fix: the
// shrinker tries these until none of them fails.
std::vector<Session> plainer_sessions(const Session& session);

Shrunk shrink(const Session& failing, const std::function<bool(const Session&)>& fails,
              const ShrinkLimits& limits);

}  // namespace purrvale::check
