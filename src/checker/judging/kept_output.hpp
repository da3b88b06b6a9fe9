#pragma once

#include <cstddef>

#include "checker/judging/judgement.hpp"
#include "checker/running/session_run.hpp"

namespace purrvale::check {

// How much of an output that is not the shop's the checker keeps past the end of the shop's,
// and of standard error: far more than a report shows around the first difference, which lies
// within the shop's output or at its end.
constexpr std::size_t kept_beyond_expected = std::size_t{64} * 1024;
constexpr std::size_t kept_errors = std::size_t{64} * 1024;
// Of the end of standard error, where it was longer than what is kept of its start: more than
// its last lines, which tell how a run ended.
constexpr std::size_t kept_error_end = 1024;
// Of the lines where the outputs first differ: ten times what a report shows of one.
constexpr std::size_t kept_line = std::size_t{4} * 1024;

// Once a run is judged, the checker keeps only what the reports show of it, so that a program
// writing a megabyte a run does not make a checker of gigabytes: an output that is the shop's
// byte for byte is the expected one, and is not kept twice; nor is the expected output of a run
// that agrees kept at all, since the shop makes it again from the input in a moment. So a class
// of hundreds keeps little more than its failures.
void keep_what_reports_show(RunReport& run, Judgement& judgement);

// The shop's output for the run, kept or made again.
std::string expected_text(const Judgement& judgement, std::string_view input);

// The output as it was written, or as much of it as was kept.
std::string output_text(const RunReport& run, const Judgement& judgement, std::string_view input);

}  // namespace purrvale::check
