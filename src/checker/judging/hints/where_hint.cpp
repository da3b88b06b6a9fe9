/*
 * Explains where the first difference lies in the dialogue. It finds which typed input line the
 * shop had just read when it wrote the differing byte, takes the shop's output for that one
 * answer, and cuts both that and the program's output from the same start into pieces. When the
 * pieces match kind for kind, it names the piece holding the difference; otherwise it lists what
 * each side wrote and which kinds the program lacks. The helpers name runs of pieces compactly and
 * turn piece descriptions into "no ..." phrases.
 */
#include "checker/judging/hints/where_hint.hpp"

#include <algorithm>

#include "checker/judging/expected_output.hpp"
#include "checker/judging/hints/hint_text.hpp"
#include "checker/judging/hints/output_pieces.hpp"

namespace purrvale::check {
namespace {

// The pieces after which the shop waits for input.
bool is_prompt(PieceKind kind) {
    return kind == PieceKind::command_prompt || kind == PieceKind::add_prompt ||
           kind == PieceKind::delete_prompt || kind == PieceKind::payment_prompt ||
           kind == PieceKind::new_payment_prompt;
}

// The pieces named one after another; runs of empty lines or schedule lines counted as one.
std::vector<std::string> named(const std::vector<Piece>& pieces) {
    // At most 8 names; the rest are counted, e.g. 10 single pieces give 8 names and "2 pieces
    // more".
    constexpr std::size_t most_named = 8;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < pieces.size();) {
        if (names.size() == most_named) {
            names.push_back(std::to_string(pieces.size() - i) + " pieces more");
            break;
        }
        std::size_t run = 1;
        const PieceKind kind = pieces[i].kind;
        // Lines of kind other and statement lines are never merged, as each may be a different
        // text; any other kind merges with the same kind that follows.
        while (kind != PieceKind::other && kind != PieceKind::statement_line &&
               i + run < pieces.size() && pieces[i + run].kind == kind) {
            ++run;
        }
        const std::string count = std::to_string(run);
        // A run of notices is named once, with no count. Other runs are counted: two alike give
        // "... twice", three give "... 3 times".
        if (run == 1 || kind == PieceKind::notice) {
            names.push_back(described(pieces[i]));
        } else if (kind == PieceKind::empty_line) {
            names.push_back(count + " empty lines");
        } else if (kind == PieceKind::schedule_line) {
            names.push_back(count + " schedule lines");
        } else {
            names.push_back(described(pieces[i]) + (run == 2 ? " twice" : " " + count + " times"));
        }
        i += run;
    }
    return names;
}

bool has_kind(const std::vector<Piece>& pieces, PieceKind kind) {
    return std::any_of(pieces.begin(), pieces.end(),
                       [kind](const Piece& piece) { return piece.kind == kind; });
}

// What the shop writes that the program's answer lacks, by kind: "no basket statement".
std::vector<std::string> lacking(const std::vector<Piece>& wanted, const std::vector<Piece>& got) {
    std::vector<std::string> names;
    std::vector<PieceKind> seen;
    for (const Piece& piece : wanted) {
        // Each lacking kind is reported once, and empty lines are never reported.
        const bool counted = std::find(seen.begin(), seen.end(), piece.kind) != seen.end();
        if (!counted && piece.kind != PieceKind::empty_line && !has_kind(got, piece.kind)) {
            seen.push_back(piece.kind);
            std::string name = described(piece);
            // Drops any parenthesis and leading article: "the basket statement (total $11.00)"
            // becomes "no basket statement"; with no " (" find gives npos, and min keeps the whole
            // name.
            name.resize(std::min(name.size(), name.find(" (")));
            if (starts_with(name, "the ")) {
                name = name.substr(4);
            } else if (starts_with(name, "a ")) {
                name = name.substr(2);
            }
            names.push_back("no " + name);
        }
    }
    return names;
}

}  // namespace

std::string where_it_differs(const Failure& failure) {
    const std::vector<std::string> lines = split_lines(failure.input);
    const ExpectedScreens screens = expected_screens(lines, failure.details_on);
    const std::size_t at = failure.difference->offset;
    std::size_t answered = 0;  // how many typed lines the shop had read when it wrote `at`
    while (answered < lines.size() && screens.before_line[answered].size() <= at) {
        ++answered;
    }
    const std::size_t start = answered == 0 ? 0 : screens.before_line[answered - 1].size();
    // Past the last line, the answer runs to the end of the shop's output.
    const std::size_t end = std::min(
        failure.expected.size(),
        answered < lines.size() ? screens.before_line[answered].size() : failure.expected.size());
    const std::string when = answered == 0 ? "Before it reads anything,"
                                           : "After line " + std::to_string(answered) + ", " +
                                                 quoted(lines[answered - 1]) + ",";

    const std::vector<Piece> wanted = output_pieces(failure.expected.substr(0, end), start);
    std::vector<Piece> got;
    // At most two pieces more than the shop's answer are taken, and cutting stops at the first
    // prompt at or past the difference.
    for (const Piece& piece : output_pieces(failure.actual, start, wanted.size() + 2)) {
        got.push_back(piece);
        if (piece.offset >= at && is_prompt(piece.kind)) {
            break;  // the program waits here, as the shop does at the end of its answer
        }
    }
    const auto same_kinds = [&] {
        return std::equal(wanted.begin(), wanted.end(), got.begin(), got.end(),
                          [](const Piece& a, const Piece& b) { return a.kind == b.kind; });
    };
    // Same kinds one for one means the structure agrees, so only the piece holding the difference
    // is named, or the last piece when none holds it.
    if (!wanted.empty() && same_kinds()) {
        const Piece* holding = piece_holding(wanted, at);
        return "The difference is in " + described(holding == nullptr ? wanted.back() : *holding) +
               ", which the shop writes " +
               (answered == 0 ? std::string("before it reads anything")
                              : "after line " + std::to_string(answered) + ", " +
                                    quoted(lines[answered - 1])) +
               ".";
    }
    std::string text = when + " the shop writes " +
                       (wanted.empty() ? std::string("nothing more") : listed(named(wanted))) +
                       "; the program wrote " +
                       (got.empty() ? std::string("nothing more") : listed(named(got)));
    // Lacking kinds are added only when the program wrote something here; for an empty answer,
    // "nothing more" already says it.
    const std::vector<std::string> missing = lacking(wanted, got);
    if (!got.empty() && !missing.empty()) {
        text += ": " + listed(missing);
    }
    text += ".";
    // Input lines keep their line end, so a last line without one is pointed out as allowed.
    if (answered != 0 && !lines[answered - 1].empty() && lines[answered - 1].back() != '\n') {
        text += " Line " + std::to_string(answered) +
                " has no line end, as input may end: the shop reads it all the same.";
    }
    return text;
}

}  // namespace purrvale::check
