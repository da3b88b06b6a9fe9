/*
 * Makes outside text fit to print. Printable ASCII and well-formed UTF-8 characters pass
 * unchanged, and every other byte becomes a \xNN escape from byte_escape. character_length checks
 * one UTF-8 sequence by its lead and continuation bytes, and shown_name walks the text with it.
 * program_text and shown_lines apply shown_name to each word and each line.
 */
#include "checker/util/shown_name.hpp"

#include <algorithm>

#include "checker/util/visible_text.hpp"

namespace purrvale::check {
namespace {

// How many bytes the UTF-8 character starting at `at` has, or 0 where none starts there. C1
// controls (U+0080 to U+009F) count as none: some terminals obey them.
std::size_t character_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // Leads 0xc0, 0xc1 and 0xf5 and above could only start overlong or out-of-range characters, so
    // they fall to the last case.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as no character.
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0U) != 0x80U) {
            return 0;
        }
    }
    // U+0080 to U+009F are encoded as 0xc2 0x80 to 0xc2 0x9f.
    const bool c1_control = lead == 0xc2 && byte(at + 1) <= 0x9f;
    // 0xe0 before a byte below 0xa0 encodes something under U+0800 in three bytes; 0xf0 before one
    // below 0x90 encodes something under U+10000 in four.
    const bool overlong =
        (lead == 0xe0 && byte(at + 1) < 0xa0) || (lead == 0xf0 && byte(at + 1) < 0x90);
    // 0xed 0xa0 and up are the UTF-16 surrogates; 0xf4 0x90 and up lie past U+10FFFF.
    const bool beyond = (lead == 0xed && byte(at + 1) >= 0xa0) ||  // surrogates
                        (lead == 0xf4 && byte(at + 1) >= 0x90);
    return c1_control || overlong || beyond ? 0 : length;
}

}  // namespace

std::string shown_name(std::string_view name) {
    std::string shown;
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        // DEL (0x7f) is escaped along with the controls.
        if (byte >= 0x20 && byte < 0x7f) {
            shown += name[at++];
        } else if (const std::size_t length = byte >= 0x80 ? character_length(name, at) : 0;
                   length != 0) {
            shown.append(name.substr(at, length));
            at += length;
        } else {
            shown += byte_escape(byte);
            ++at;
        }
    }
    return shown;
}

std::string program_text(const std::vector<std::string>& program) {
    std::string text;
    for (const std::string& word : program) {
        text += (text.empty() ? "" : " ") + shown_name(word);
    }
    return text;
}

std::string shown_lines(std::string_view text) {
    std::string shown;
    // The bound is inclusive, so after a final line end one more pass adds an empty piece: "a\n"
    // comes out as "a\n".
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        shown += shown_name(text.substr(start, end - start));
        if (end < text.size()) {
            shown += '\n';
        }
        start = end + 1;
    }
    return shown;
}

}  // namespace purrvale::check
