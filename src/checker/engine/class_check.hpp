#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker/engine/check_suite.hpp"
#include "checker/engine/points.hpp"
#include "checker/model/class_results.hpp"

namespace purrvale::check {

// Runs every program through the same named checks and random sessions (one seed for all),
// `options.jobs` programs at a time, so that the waits of one overlap the runs of another. Each
// sees its room, or, without one, its own folder and none of its classmates'. A program that
// cannot be started is a result that says so, and the others go on. Throws SandboxUnavailable
// when no sandbox can be made. `progress` hears of each program as it starts (with no result)
// and as it ends, from the thread that ran it.
using ClassProgress = std::function<void(std::size_t program, const ProgramResult* ended)>;
std::vector<ProgramResult> run_class(const std::vector<ClassProgram>& programs,
                                     const CheckOptions& options, Leftovers& leftovers,
                                     const ClassProgress& progress = {});

}  // namespace purrvale::check
