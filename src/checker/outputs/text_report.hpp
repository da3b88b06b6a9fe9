#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "checker/engine/check_suite.hpp"

namespace purrvale::check {

// The most lines of what was typed that a report shows of one check.
constexpr std::size_t most_typed_lines = 60;

struct ReportStyle {
    bool colour = false;
    // The failing named checks were written as they were judged (write_failure_at_once), so
    // the report does not write them again.
    bool failures_written = false;
};

// The opening line: what is checked, how, and the seed that repeats it.
void write_heading(std::ostream& out, const CheckOptions& options, std::size_t named_count);

// What the sandbox lets each run do, in a sentence.
std::string sandbox_text(const SandboxSettings& sandbox);

// Each failing check in full (what was typed, the first difference, a diff around it, a hint),
// then each named check as passed or failed, the random sessions as "N of M agree" with the
// shrunk first failure, and the overall result.
void write_report(std::ostream& out, const SuiteResult& suite, const CheckOptions& options,
                  const ReportStyle& style);

// "3 of 49 named checks and 12 of 200 random sessions": what differs.
std::string differences_text(const SuiteResult& suite);

// Why some random sessions were not run, once `timeouts_to_stop` of them had timed out.
std::string not_run_text(const SuiteResult& suite);

// Which random session was shrunk, from how many steps to how many, in how many runs.
std::string shrunk_text(const ShrinkReport& shrunk);

// The command line that runs the same checks again.
std::string repeat_command(const CheckOptions& options);

// A failing named check in full as soon as it is judged, with the command that runs it alone.
void write_failure_at_once(std::ostream& out, const CheckResult& result,
                           const CheckOptions& options, const ReportStyle& style);

// One failing check in full, as the report writes it, without colour.
std::string failure_text(const CheckResult& result);

// How long the whole check took, and how much processor time the checker itself used for
// generating, expecting, comparing and shrinking, beside the programs it ran.
void write_timing(std::ostream& out, std::chrono::milliseconds took,
                  std::chrono::milliseconds own_processor_time);

}  // namespace purrvale::check
