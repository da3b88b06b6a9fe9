#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/model/run_report.hpp"
#include "checker/running/child_process.hpp"
#include "checker/running/run_wait.hpp"

namespace purrvale::check {

// Runs the program once with `input` as its whole standard input, then closes it.
RunReport run_with_input(const std::vector<std::string>& argv, std::string_view input,
                         const RunLimits& limits, ProgramHost& host);

// Waits for the program to end by itself, then collects what it wrote and stops whatever is
// left of it. A program that does not end, by the rules of `finishing_rules`, has timed out,
// unless the report already says that it stopped reading. Used by the runs above and by checks
// that type line by line.
void finish_run(ChildProcess& child, const RunLimits& limits, RunReport& report);

// The wait for a run whose input has ended: its processor time counts from when it has read
// all of its input, so that a slow start costs nothing; once runs before it hung, a run that
// hangs as they did is stopped after a moment.
WaitRules finishing_rules(ChildProcess& child, const RunLimits& limits);

// The wait for a program to take a line, or to show what it does with it: generous, and before
// the program has read anything it may use its whole start limit.
WaitRules line_rules(const RunLimits& limits, bool started_reading);

}  // namespace purrvale::check
