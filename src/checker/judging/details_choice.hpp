#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "checker/judging/judgement.hpp"
#include "checker/model/judgement.hpp"

namespace purrvale::check {

// As the caller said, where it said.
DetailsChoice details_as_told(DetailsMode told);

// From what the program wrote in the named check `check`: on where its output begins with the
// notice line, whatever line end follows it. None where it wrote nothing, which tells nothing.
std::optional<DetailsChoice> details_from(const std::string& check, std::string_view output);

}  // namespace purrvale::check
