#pragma once

#include <string>
#include <string_view>

namespace purrvale::check {

// Text made safe for XML 1.0, as element text or an attribute value: the five special characters
// as entities, and every byte that XML cannot hold (control characters but tab and line feed,
// bytes that are not part of valid UTF-8) as a visible "\xNN", so that whatever a program wrote
// stays well-formed.
std::string xml_text(std::string_view text);

}  // namespace purrvale::check
