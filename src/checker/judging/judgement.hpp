#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/judging/text_difference.hpp"
#include "checker/model/judgement.hpp"
#include "checker/model/run_report.hpp"
#include "checker/running/session_run.hpp"
#include "checker/util/seconds_text.hpp"

namespace purrvale::check {

// `limits` are the run's, for its problems' words; a timeout alone stands for limits that are
// otherwise the defaults.
Judgement judge(std::string_view input, const RunReport& run, DetailsMode details,
                const RunLimits& limits);
Judgement judge(std::string_view input, const RunReport& run, DetailsMode details,
                std::chrono::milliseconds timeout);

// The most a program may write after its input has ended, in a check where the rules leave open
// what it does then.
constexpr std::size_t most_after_input_ends = std::size_t{64} * 1024;

// A run whose input ends where the rules leave open what follows. It agrees when it wrote the
// shop's output up to the point where its input ended and then ended by itself, within the
// timeout and not by a signal, having written at most `most_after_input_ends` more. Its exit
// status, standard error and what it wrote after that point are its own.
Judgement judge_input_end(std::string_view input, const RunReport& run, DetailsMode details,
                          const RunLimits& limits);
Judgement judge_input_end(std::string_view input, const RunReport& run, DetailsMode details,
                          std::chrono::milliseconds timeout);

// Limits with this timeout, and the defaults otherwise.
RunLimits with_timeout(std::chrono::milliseconds timeout);

}  // namespace purrvale::check
