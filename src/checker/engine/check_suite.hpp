#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker/judging/details_choice.hpp"
#include "checker/judging/judgement.hpp"
#include "checker/model/check_options.hpp"
#include "checker/model/check_results.hpp"
#include "checker/plan/check_plan.hpp"
#include "checker/plan/session.hpp"
#include "checker/plan/session_shrinker.hpp"
#include "checker/running/child_process.hpp"
#include "checker/running/session_run.hpp"
#include "checker/util/shown_name.hpp"

namespace purrvale::check {

// Called after each check, from whichever thread ran it.
using Progress = std::function<void(std::size_t done, std::size_t total)>;

// Runs every named check and the random sessions against the program, `jobs` at a time, with the
// checks that type line by line alongside (they are idle while they watch), then shrinks the
// first failing random session. Each job runs its programs in a host of its own, a sandbox
// unless `options.sandbox` says otherwise. Throws StartError when the program cannot be run,
// and SandboxUnavailable when no sandbox can be made.
SuiteResult run_suite(const CheckOptions& given, Leftovers& leftovers, const Progress& progress);

// The names of every check but the random sessions a program goes through with these options,
// chosen or not, in order: the plan's, with the machine's locale with a decimal comma.
std::vector<std::string> named_check_names(const CheckOptions& options);

}  // namespace purrvale::check
