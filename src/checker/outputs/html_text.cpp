/*
 * Turns one line of program text into HTML: each byte is escaped or shown as a sign, the marked
 * bytes go in <mark>, and the line is cut to most_shown_bytes with the cut bytes counted.
 */
#include "checker/outputs/html_text.hpp"

#include <algorithm>
#include <string>

#include "checker/judging/text_difference.hpp"

namespace purrvale::check {
namespace {

std::string invisible(std::string_view shown) {
    return "<i>" + std::string(shown) + "</i>";
}

// A blank becomes "·" only past the line's last other content. Bytes from 0x7f up are escaped too,
// so each byte of a UTF-8 character shows apart.
std::string byte_html(char c, bool trailing) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        case ' ':
            return trailing ? invisible("·") : " ";
        case '\n':
            return invisible("↵");
        case '\r':
            return invisible("\\r");
        case '\t':
            return invisible("\\t");
        default:
            if (byte < 0x20 || byte >= 0x7f) {
                return invisible(byte_escape(byte));
            }
            return {c};
    }
}

}  // namespace

std::string html_line(std::string_view whole_line, std::optional<Marked> marked,
                      std::size_t left_out) {
    const std::string_view line = whole_line.substr(0, most_shown_bytes);
    if (marked) {
        marked = Marked{std::min(marked->begin, line.size()), std::min(marked->end, line.size())};
    }
    // For "ab  \n" this is 2, so both blanks show as "·". A line of only blanks and line ends
    // gives 0.
    const std::size_t content_end = line.find_last_not_of(" \r\n") + 1;  // npos + 1 is 0
    std::string html;
    // Going one step past the last byte lets a mark at the end still open and close. Opening
    // before closing at the same spot makes an empty mark a gap.
    for (std::size_t at = 0; at <= line.size(); ++at) {
        if (marked && at == marked->begin) {
            html += marked->begin == marked->end ? R"(<mark class="gap">)" : "<mark>";
        }
        if (marked && at == marked->end) {
            html += "</mark>";
        }
        if (at < line.size()) {
            html += byte_html(line[at], at >= content_end);
        }
    }
    // Bytes cut here and bytes cut before are counted together. Only an uncut line shows ∅, and
    // only when it lacks a line end.
    if (const std::size_t more = whole_line.size() - line.size() + left_out; more != 0) {
        html += "<i>... and " + std::to_string(more) + " bytes more</i>";
    } else if (line.empty() || line.back() != '\n') {
        html += invisible("∅");
    }
    return html;
}

}  // namespace purrvale::check
