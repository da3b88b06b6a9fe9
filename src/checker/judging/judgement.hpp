#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/judging/text_difference.hpp"
#include "checker/running/session_run.hpp"

namespace purrvale::check {

// Whether the payment details are expected: on, off, or as the program's first line shows.
enum class DetailsMode { on, off, detect };

// A run weighed against the shop. It agrees only when its output is the shop's byte for byte,
// its exit status is 0, and it wrote nothing on standard error.
struct Judgement {
    bool agrees = false;
    bool details_on = false;
    // What `expected` is: the shop's whole visit, or what it writes before the input ends. Once
    // judged, an agreeing run's is dropped (`expected_dropped`), and made again when a report
    // writes it: see kept_output.hpp.
    enum class Of { visit, before_input_ends };
    Of expected_of = Of::visit;
    bool expected_dropped = false;
    std::string expected;
    std::vector<std::string> problems;  // each in a sentence, the worst first
    std::optional<Difference> difference;
    std::string hint;
};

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

// "2 s", "0.5 s".
std::string seconds_text(std::chrono::milliseconds duration);

}  // namespace purrvale::check
