#pragma once

// The visit's own fixed texts, as the shop writes them, each in one place: the visit writes
// them, and purrvale-check names them.
#include <string_view>

namespace purrvale::visit_texts {

inline constexpr std::string_view notice_first =
    "This version of the sample program prints payment details.\n";
inline constexpr std::string_view notice_second = "Your program does not need to do this.\n\n";
inline constexpr std::string_view closing_text = "\n\nPress Enter to end.\n";

}  // namespace purrvale::visit_texts
