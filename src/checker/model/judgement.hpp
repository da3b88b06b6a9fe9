#pragma once

// A run weighed against the shop.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace purrvale::check {

// Whether the payment details are expected: on, off, or as the program's first line shows.
enum class DetailsMode { on, off, detect };

// Where two outputs first differ. Lines and columns count from 1; a line keeps its line end.
struct Difference {
    std::size_t offset = 0;
    std::size_t line = 1;
    std::size_t column = 1;
    std::string expected_line;
    std::string actual_line;
    // Bytes of each line past what is kept of it, once the run is judged.
    std::size_t expected_line_left_out = 0;
    std::size_t actual_line_left_out = 0;
};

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
    // Where a failing run's differences are all of kinds a teacher may tolerate, those kinds
    // ("trailing-blanks", "stderr"): see difference_kinds.hpp. Looked for only where some are
    // tolerated.
    std::optional<std::vector<std::string>> difference_kinds;
    std::string tolerated;  // what of them the teacher tolerates, in a sentence; or nothing
};

// Whether a program's output is judged with the payment details on or off, and why.
struct DetailsChoice {
    DetailsMode mode = DetailsMode::on;  // on or off, never detect
    std::string reason;
};

}  // namespace purrvale::check
