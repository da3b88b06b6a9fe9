#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "checker/reports/side_by_side.hpp"

namespace purrvale::check {

// A line a program wrote or was typed, as HTML text that shows what cannot be seen: its line
// end as "↵" (or a note that it has none), blanks at its end as "·", and every other byte that
// is not printable ASCII as an escape ("\r", "\t", "\x00"), each in a span of its own. Nothing
// in it is markup but those spans and the <mark> around the marked bytes.
std::string html_line(std::string_view line, std::optional<Marked> marked = std::nullopt);

}  // namespace purrvale::check
