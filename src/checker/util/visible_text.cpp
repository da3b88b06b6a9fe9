/*
 * Renders bytes for reports. byte_escape writes one byte as \xNN in lower-case hex, and visible
 * quotes at most most_shown_bytes bytes, using C-style escapes and escaping every other byte that
 * is not printable, then counts what was cut.
 */
#include "checker/util/visible_text.hpp"

#include <algorithm>
#include <array>

namespace purrvale::check {

std::string byte_escape(unsigned char byte) {
    constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    // The high four bits pick the first digit and the low four the second: 0x1b gives "\x1b".
    return {'\\', 'x', hex[byte >> 4U], hex[byte & 0xfU]};
}

std::string visible(std::string_view text, std::size_t left_out) {
    std::string shown = "\"";
    for (const char c : text.substr(0, most_shown_bytes)) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            // The quote and the backslash are escaped so that the quoted text reads back
            // unambiguously.
            case '"':
                shown += "\\\"";
                break;
            case '\\':
                shown += "\\\\";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7f) {
                    shown += byte_escape(byte);
                } else {
                    shown += c;
                }
        }
    }
    shown += '"';
    // For 450 bytes with left_out 20, 50 bytes are cut here, plus 20, giving "and 70 bytes more".
    const std::size_t more = (text.size() - std::min(text.size(), most_shown_bytes)) + left_out;
    if (more != 0) {
        shown += " and " + std::to_string(more) + " bytes more";
    }
    return shown;
}

}  // namespace purrvale::check
