#pragma once

#include <string>

#include "checker/judging/hints.hpp"

namespace purrvale::check {

// A difference that the text alone explains whole: CR LF line ends, a missing last line end,
// white space of another kind, or a letter in the other case.
std::string exact_text_hint(const Failure& failure);

// A blank or tab too many or missing, with what follows agreeing.
std::string spacing_hint(const Failure& failure);

// A piece of the output missing, extra, repeated or out of order, with what follows agreeing.
std::string pieces_hint(const Failure& failure);

}  // namespace purrvale::check
