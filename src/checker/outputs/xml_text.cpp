/*
 * Escapes program output byte by byte for XML: the five markup characters become entities, tab,
 * line feed and printable ASCII pass as they are, and well-formed UTF-8 sequences, measured by
 * utf8_length, are copied whole. Every other byte goes through byte_escape.
 */
#include "checker/outputs/xml_text.hpp"

#include <cstddef>

#include "checker/judging/text_difference.hpp"

namespace purrvale::check {
namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0: no overlong forms, no
// surrogates, nothing past U+10FFFF.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    // Reads relative to `at` without a bounds check, so the caller must pass at < text.size();
    // only the continuation bytes are checked, through follows.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const auto follows = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xbf) {
        return at + i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned first = byte(0);
    if (first >= 0xc2 && first <= 0xdf) {
        return follows(1) ? 2 : 0;
    }
    if (first >= 0xe0 && first <= 0xef) {
        // After E0 the second byte must be A0 or more, which rules out overlong forms; after ED it
        // must be 9F or less, which rules out surrogates, so ED A0 80 gives 0.
        const unsigned low = first == 0xe0 ? 0xa0 : 0x80;
        const unsigned high = first == 0xed ? 0x9f : 0xbf;
        return follows(1, low, high) && follows(2) ? 3 : 0;
    }
    if (first >= 0xf0 && first <= 0xf4) {
        // F0 needs a second byte of 90 or more and F4 one of 8F or less; lead bytes C0, C1 and F5
        // to FF fall through to 0.
        const unsigned low = first == 0xf0 ? 0x90 : 0x80;
        const unsigned high = first == 0xf4 ? 0x8f : 0xbf;
        return follows(1, low, high) && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string xml_text(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                safe += "&amp;";
                break;
            case '<':
                safe += "&lt;";
                break;
            case '>':
                safe += "&gt;";
                break;
            case '"':
                safe += "&quot;";
                break;
            case '\'':
                safe += "&apos;";
                break;
            case '\n':
            case '\t':
                safe += c;
                break;
            default:
                if (byte >= 0x80) {
                    // A valid sequence is appended whole and skips the ++at below; a lead byte
                    // without valid followers, such as C3 as the last byte, is escaped on its own.
                    if (const std::size_t length = utf8_length(text, at); length != 0) {
                        safe.append(text.substr(at, length));
                        at += length;
                        continue;
                    }
                }
                // DEL and carriage return are escaped as well, since tab and line feed are the
                // only control characters kept.
                if (byte < 0x20 || byte >= 0x7f) {
                    safe += byte_escape(byte);
                } else {
                    safe += c;
                }
        }
        ++at;
    }
    return safe;
}

}  // namespace purrvale::check
