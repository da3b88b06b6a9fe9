#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "checker/outputs/side_by_side.hpp"

namespace purrvale::check {

// A line a program wrote or was typed, as HTML text that shows what cannot be seen: its line
// end as "↵" (or "∅" where it has none), blanks at its end as "·", and every other byte that is
// not printable ASCII as an escape ("\r", "\t", "\x00"), each in an <i> of its own. Nothing in
// it is markup but those and the <mark> around the marked bytes. Like `visible`, it shows at
// most `most_shown_bytes` of the line and counts the rest.
// `left_out` bytes of the line are not in it any more, and are counted with the rest.
std::string html_line(std::string_view line, std::optional<Marked> marked = std::nullopt,
                      std::size_t left_out = 0);

// What the signs that html_line writes stand for, in a sentence.
constexpr std::string_view html_line_legend =
    "↵ is a line end and ∅ a line without one, · a blank at the end of a line, and "
    R"(\r, \t and \xNN other bytes.)";

}  // namespace purrvale::check
