/*
 * Builds one-sentence hints for a failed output check from the expected and actual texts and the
 * first difference recorded in the Failure. exact_text_hint tries, in order, a lone missing final
 * line end, a white-space mix-up at the difference and a letter-case slip. spacing_hint looks for
 * a single blank or tab added or dropped. pieces_hint cuts both texts into shop pieces from the
 * line of the difference and looks for pieces swapped, left out, extra or repeated. Each returns
 * an empty string when its case does not fit, so callers can try them one after another, and the
 * hint functions other than last_line_end_hint read failure.difference, so it must be set.
 */
#include "checker/judging/hints/text_hint.hpp"

#include <cctype>

#include "checker/judging/hints/hint_text.hpp"
#include "checker/judging/hints/output_pieces.hpp"
#include "checker/util/letter_case.hpp"

namespace purrvale::check {
namespace {

// Three agreeing pieces are taken as enough to show the output is back in step; fewer are enough
// only when both outputs end there.
constexpr std::size_t compared_after = 3;  // pieces that must agree after a piece left out

// Names a character for a sentence: white space in words, since a quoted blank or line end shows
// nothing readable, and anything else quoted on its own.
std::string character_name(char c) {
    switch (c) {
        case ' ':
            return "a blank";
        case '\t':
            return "a tab";
        case '\r':
            return "a CR";
        case '\n':
            return "a line end";
        default:
            return quoted(std::string_view(&c, 1));
    }
}

// Only blank and tab count here; CR and line end are handled as cases of their own.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The piece of the shop's output that holds `at`, named.
std::string piece_named_at(std::string_view expected, std::size_t at) {
    // Falls back to "the output" when piece_at finds no piece holding the byte.
    const std::optional<Piece> piece = piece_at(expected, at);
    return piece ? described(*piece) : "the output";
}

// True also for a text with no line end at all; a line end at the very start fails, as no CR can
// come before it.
bool every_line_end_crlf(std::string_view text) {
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', at + 1)) {
        if (at == 0 || text[at - 1] != '\r') {
            return false;
        }
    }
    return true;
}

std::string white_space_hint(const Failure& failure, std::size_t at) {
    const std::string_view expected = failure.expected;
    const std::string_view actual = failure.actual;
    // Both bytes at the difference must exist; a difference at the end of either text is left to
    // other hints.
    if (at >= expected.size() || at >= actual.size()) {
        return {};
    }
    const char want = expected[at];
    const char got = actual[at];
    const std::string where = " in " + piece_named_at(expected, at);
    // Blank and tab are told apart only by name, e.g. a tab written where the shop has a blank.
    if (is_blank(want) && is_blank(got)) {
        return "White space of another kind: " + character_name(got) + " where the shop writes " +
               character_name(want) + where + ".";
    }
    // When every line end of the program's output is CR LF, one hint covers them all rather than
    // naming this first one.
    if (want == '\n' && got == '\r' && every_line_end_crlf(actual)) {
        return R"(It writes CR LF line ends: write "\n" alone.)";
    }
    // Otherwise a single stray CR, named by the piece it is in.
    if (want == '\n' && got == '\r') {
        return R"(A CR before the line end)" + where + R"(: the shop ends lines with "\n" alone.)";
    }
    if (want == '\n' && is_blank(got)) {
        // Only the last 20 characters of the expected line are quoted: for a 30-character line
        // substr starts at 10, and a shorter line is quoted whole.
        constexpr std::size_t shown = 20;
        const std::string line = without_line_end(failure.difference->expected_line);
        return "A trailing blank at the end of the line" + where +
               ": the shop ends it right after " +
               quoted(line.substr(line.size() > shown ? line.size() - shown : 0)) + ".";
    }
    return {};
}

std::string capitalised(std::string text) {
    if (!text.empty()) {
        // toupper needs an unsigned char value; a plain char above 127 could be negative.
        text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    }
    return text;
}

std::string case_hint(const Failure& failure) {
    const Difference& difference = *failure.difference;
    const std::string& want = difference.expected_line;
    const std::string& got = difference.actual_line;
    // Only lines that become equal once lower-cased are a case slip; any other change there is not
    // explained by case.
    if (want == got || lower_case(want) != lower_case(got)) {
        return {};
    }
    // The column is taken as counting from 1: column 3 gives index 2 in each line.
    const std::size_t at = difference.column - 1;
    return "A letter in the other case: " + quoted(got.substr(at, 1)) + " where the shop writes " +
           quoted(want.substr(at, 1)) + " in " +
           piece_named_at(failure.expected, difference.offset) + ".";
}

std::string last_line_end_hint(const Failure& failure) {
    const std::string_view expected = failure.expected;
    const std::string_view actual = failure.actual;
    // Fits only when the program wrote exactly the shop's text minus its final "\n"; the size test
    // comes first, so back() is never reached on an empty expected text.
    if (actual.size() + 1 != expected.size() || expected.back() != '\n' ||
        !starts_with(expected, actual)) {
        return {};
    }
    // E.g. expected "a\nb\n" and actual "a\nb" quote "b"; with no line end at all the whole output
    // is the last line.
    const std::size_t last = actual.rfind('\n');
    const std::string_view line = actual.substr(last == std::string_view::npos ? 0 : last + 1);
    return "The last line, " + quoted(line) +
           R"(, has no line end: the shop ends every line with "\n", the last one too.)";
}

// Whether the pieces from from_a in a and from from_b in b agree for compared_after pieces, or
// agree up to a point where both lists end together. E.g. 2 matching pieces left in a but 5 in b
// give false, as one output ends where the other goes on.
bool same_texts(const std::vector<Piece>& a, std::size_t from_a, const std::vector<Piece>& b,
                std::size_t from_b) {
    std::size_t i = 0;
    for (; i < compared_after && from_a + i < a.size() && from_b + i < b.size(); ++i) {
        if (a[from_a + i].text != b[from_b + i].text) {
            return false;
        }
    }
    return (from_a + i == a.size()) == (from_b + i == b.size()) || i == compared_after;
}

}  // namespace

std::string pieces_hint(const Failure& failure) {
    const std::string_view expected = failure.expected;
    const std::size_t at = failure.difference->offset;
    // Pieces are cut from the start of the line holding the difference, so the piece holding it is
    // whole; offset 0, or a difference in the first line, starts at 0.
    const std::size_t line_start = at == 0 ? std::string_view::npos : expected.rfind('\n', at - 1);
    const std::size_t from = line_start == std::string_view::npos ? 0 : line_start + 1;
    const std::vector<Piece> wanted = output_pieces(expected, from);
    // The same start is used in the program's output, so both lists begin at the same byte.
    const std::vector<Piece> got = output_pieces(failure.actual, from);
    std::size_t i = 0;
    while (i < wanted.size() && i < got.size() && wanted[i].text == got[i].text) {
        ++i;
    }
    // If one list is a prefix of the other, nothing here explains the difference.
    if (i == wanted.size() || i == got.size()) {
        return {};
    }
    // Swap: the next two pieces come in the other order and what follows agrees, e.g. wanted A, B,
    // C against got B, A, C; tried before a left-out piece.
    if (i + 1 < wanted.size() && i + 1 < got.size() && wanted[i].text == got[i + 1].text &&
        wanted[i + 1].text == got[i].text && same_texts(wanted, i + 2, got, i + 2)) {
        return "Two pieces in the other order: the shop writes " + described(wanted[i]) +
               ", then " + described(wanted[i + 1]) +
               "; the program writes them the other way round.";
    }
    // Then one or two of the shop's pieces left out. E.g. wanted P, S, Q, R and got P, Q, R: i is
    // 1, and with one left out Q, R agree to both ends, so S is named as missing after P.
    for (std::size_t left_out = 1; left_out <= 2 && i + left_out <= wanted.size(); ++left_out) {
        if (same_texts(wanted, i + left_out, got, i)) {
            std::vector<std::string> names;
            names.reserve(left_out);
            for (std::size_t piece = i; piece < i + left_out; ++piece) {
                names.push_back(described(wanted[piece]));
            }
            return "Missing: " + listed(names) + ", which the shop writes here" +
                   (i > 0 ? ", after " + described(wanted[i - 1]) : std::string()) + ".";
        }
    }
    // Extra: skipping the program's piece at i, the rest agrees with the shop from i.
    if (same_texts(wanted, i, got, i + 1)) {
        const std::string_view before = failure.actual.substr(0, got[i].offset);
        // Called repeated when the same text ends the program's output just before it, or is the
        // next piece.
        const bool repeated = (before.size() >= got[i].text.size() &&
                               before.substr(before.size() - got[i].text.size()) == got[i].text) ||
                              (i + 1 < got.size() && got[i].text == got[i + 1].text);
        return repeated ? "Repeated: " + described(got[i]) +
                              ", written twice where the shop writes it once."
                        : "Extra: " + described(got[i]) + ", which the shop does not write here" +
                              (i > 0 ? ", after " + described(wanted[i - 1]) : std::string()) + ".";
    }
    return {};
}

std::string spacing_hint(const Failure& failure) {
    constexpr std::size_t agreeing = 12;
    const std::string_view expected = failure.expected;
    const std::string_view actual = failure.actual;
    const std::size_t at = failure.difference->offset;
    if (at >= expected.size() || at >= actual.size()) {
        return {};
    }
    const std::string where = " in " + piece_named_at(expected, at);
    // A blank or tab at the difference in the program's output, after which its next 12 bytes
    // match the shop's, is one too many; substr stops at the end of the text, so near the end
    // fewer bytes are compared.
    if (is_blank(actual[at]) && actual.substr(at + 1, agreeing) == expected.substr(at, agreeing)) {
        return capitalised(character_name(actual[at])) + " too many" + where + ".";
    }
    // The mirror case: the shop has the blank, and the program's bytes from the difference match
    // the shop's after it.
    if (is_blank(expected[at]) &&
        actual.substr(at, agreeing) == expected.substr(at + 1, agreeing)) {
        return capitalised(character_name(expected[at])) + " missing" + where + ".";
    }
    return {};
}

std::string exact_text_hint(const Failure& failure) {
    // Tried first, so a missing last line end is told whole before white space or letter case at
    // the difference.
    if (std::string hint = last_line_end_hint(failure); !hint.empty()) {
        return hint;
    }
    if (std::string hint = white_space_hint(failure, failure.difference->offset); !hint.empty()) {
        return hint;
    }
    return case_hint(failure);
}

}  // namespace purrvale::check
