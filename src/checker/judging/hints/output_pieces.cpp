/*
 * Cuts the shop's expected output into pieces: known fixed texts and prompts, empty lines, basket
 * statements, statement lines and schedule lines, with anything else kept as a single line.
 * output_pieces walks the text from an offset and matches each position against known_texts in
 * table order. piece_at restarts that walk at the start of the line holding an offset, and
 * piece_holding picks the piece that covers it. described turns a piece into words for a hint, and
 * fixed_texts exposes the same table with trailing line ends removed.
 */
#include "checker/judging/hints/output_pieces.hpp"

#include <algorithm>
#include <array>

#include "app/visit_texts.hpp"
#include "checker/judging/hints/hint_text.hpp"
#include "ordering/order_texts.hpp"
#include "payment/payment_texts.hpp"

namespace purrvale::check {
namespace {

// start is the text a piece begins with. prompt marks texts whose piece ends with the text itself
// rather than at the line end, so the rest of that line becomes the next piece. name is what
// described says for the kind.
struct KnownText {
    std::string_view start;
    PieceKind kind;
    bool prompt;
    std::string_view name;
};

// A fixed text of the shop's as one piece of its output: without the empty lines before it, and
// with no more than its own line end after it.
constexpr std::string_view as_piece(std::string_view text) {
    // Example: "\n\nThanks\n\n" becomes "Thanks\n". A text made only of line ends becomes empty,
    // because min turns npos into the size.
    text.remove_prefix(std::min(text.find_first_not_of('\n'), text.size()));
    while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') {
        text.remove_suffix(1);
    }
    return text;
}

// The shop's own texts, from its own code: a text it changes is changed here too.
constexpr std::array<KnownText, 18> known_texts{{
    {as_piece(order_texts::command_prompt), PieceKind::command_prompt, true, "the command prompt"},
    {order_texts::add_prompt, PieceKind::add_prompt, true, "the product prompt of an add"},
    {order_texts::delete_prompt, PieceKind::delete_prompt, true, "the product prompt of a delete"},
    {payment_texts::first_prompt, PieceKind::payment_prompt, true, "the payment prompt"},
    {payment_texts::new_value_prompt, PieceKind::new_payment_prompt, true,
     "the prompt for a new payment"},
    {visit_texts::notice_first, PieceKind::notice, false, "the opening notice"},
    {as_piece(visit_texts::notice_second), PieceKind::notice, false, "the opening notice"},
    {order_texts::greeting, PieceKind::greeting, false, "the greeting"},
    {order_texts::unknown_command, PieceKind::unknown_command, false,
     "the refusal of an unknown command"},
    {order_texts::unknown_item, PieceKind::unknown_item, false,
     "the refusal of an unknown product code"},
    {as_piece(order_texts::negative_quantity), PieceKind::negative_quantity, false,
     "the refusal of a checkout with a negative quantity"},
    {as_piece(order_texts::cancelled), PieceKind::cancelled, false, "the cancel message"},
    {order_texts::statement_heading, PieceKind::statement, false, "the basket statement"},
    {payment_texts::refused_start, PieceKind::payment_refused, false,
     "the refusal of a payment below the minimum"},
    {payment_texts::minimum_start, PieceKind::minimum, false, "the minimum payment"},
    {as_piece(payment_texts::total_owed_start), PieceKind::total_owed, false, "the total owed"},
    {payment_texts::payments_start, PieceKind::payments, false, "the number of payments"},
    {as_piece(visit_texts::closing_text), PieceKind::closing_text, false, "the closing text"},
}};

constexpr std::string_view schedule_start = payment_texts::schedule_start;

// Counts the line end; a last line without one runs to the end of the text.
std::size_t line_length(std::string_view text, std::size_t at) {
    const std::size_t end = text.find('\n', at);
    return (end == std::string_view::npos ? text.size() : end + 1) - at;
}

// Loosely, so that a statement with a line of another form is still one statement.
bool is_statement_line(std::string_view line) {
    // A total line matches by its start, and an item line by a product word anywhere in it.
    return starts_with(line, order_texts::total_start) || contains(line, " cat food") ||
           contains(line, " cat litter") || contains(line, " cat toys");
}

}  // namespace

const std::vector<FixedText>& fixed_texts() {
    // Built once, on the first call. One trailing line end is removed from each start, and the
    // prompt flag is kept; the notice's two texts give two entries.
    static const std::vector<FixedText> texts = [] {
        std::vector<FixedText> all;
        for (const KnownText& known : known_texts) {
            const bool line_end = !known.start.empty() && known.start.back() == '\n';
            all.push_back(
                {known.start.substr(0, known.start.size() - (line_end ? 1 : 0)), known.prompt});
        }
        return all;
    }();
    return texts;
}

std::vector<Piece> output_pieces(std::string_view text, std::size_t from, std::size_t most) {
    std::vector<Piece> pieces;
    std::size_t at = from;
    // most limits the number of pieces, not the length read.
    while (at < text.size() && pieces.size() < most) {
        const std::string_view rest = text.substr(at);
        // By default a piece is the whole line at `at`, of kind other.
        Piece piece{PieceKind::other, at, rest.substr(0, line_length(text, at))};
        // The first match in table order wins, so a start that is a prefix of a later start hides
        // that later one.
        for (const KnownText& known : known_texts) {
            // A last line without its line end is still the line it begins.
            const bool unended =
                !known.prompt && rest == known.start.substr(0, known.start.size() - 1);
            // The unended form matches only where the text ends right there, and never for
            // prompts.
            if (starts_with(rest, known.start) || unended) {
                piece.kind = known.kind;
                if (known.prompt) {
                    // A prompt piece stops where the prompt does, so the rest of its line is read
                    // as the next piece.
                    piece.text = rest.substr(0, known.start.size());
                }
                break;
            }
        }
        // These fallback kinds apply only to unmatched lines, tried in this order.
        if (piece.kind == PieceKind::other && piece.text == "\n") {
            piece.kind = PieceKind::empty_line;
        } else if (piece.kind == PieceKind::other && is_statement_line(piece.text)) {
            piece.kind = PieceKind::statement_line;
        } else if (piece.kind == PieceKind::other && starts_with(rest, schedule_start)) {
            piece.kind = PieceKind::schedule_line;
        }
        if (piece.kind == PieceKind::statement) {
            // The statement's three item lines and its total belong to it.
            std::size_t end = piece.text.size();
            // Stops at the first line that is not a statement line, after four lines, or at the
            // end of the text, so a short statement is still taken whole.
            for (int line = 0; line < 4 && at + end < text.size(); ++line) {
                const std::size_t length = line_length(text, at + end);
                if (!is_statement_line(text.substr(at + end, length))) {
                    break;
                }
                end += length;
            }
            piece.text = rest.substr(0, end);
        }
        pieces.push_back(piece);
        // A statement piece skips every line it took in.
        at += piece.text.size();
    }
    return pieces;
}

// A statement with a total line is named with the first amount after the total's start, in
// dollars; one without falls through to the table's name. Every other known kind takes the name of
// its kind's first table entry.
std::string described(const Piece& piece) {
    if (piece.kind == PieceKind::other) {
        return quoted(piece.text);
    }
    if (piece.kind == PieceKind::statement) {
        const std::size_t total = piece.text.find(order_texts::total_start);
        if (total != std::string_view::npos) {
            const std::vector<std::int64_t> amounts = money_in(piece.text.substr(total));
            if (!amounts.empty()) {
                return "the basket statement (total $" + dollars(amounts.front()) + ")";
            }
        }
    }
    if (piece.kind == PieceKind::empty_line) {
        return "an empty line";
    }
    if (piece.kind == PieceKind::schedule_line) {
        return "a schedule line";
    }
    if (piece.kind == PieceKind::statement_line) {
        return "the basket statement's line " + quoted(piece.text);
    }
    const auto* known =
        std::find_if(known_texts.begin(), known_texts.end(),
                     [&piece](const KnownText& text) { return text.kind == piece.kind; });
    return known != known_texts.end() ? std::string(known->name) : quoted(piece.text);
}

// Returns the first piece whose span, from its offset up to but not including offset plus size,
// covers `at`, or nullptr when `at` lies beyond the pieces read.
const Piece* piece_holding(const std::vector<Piece>& pieces, std::size_t at) {
    const auto holding = std::find_if(pieces.begin(), pieces.end(), [at](const Piece& piece) {
        return piece.offset <= at && at < piece.offset + piece.text.size();
    });
    return holding == pieces.end() ? nullptr : &*holding;
}

std::optional<Piece> piece_at(std::string_view text, std::size_t at) {
    // The walk starts just after the last line end before `at`. A statement begun on an earlier
    // line is therefore seen only as separate statement lines.
    const std::size_t line_end = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const std::size_t from = line_end == std::string_view::npos ? 0 : line_end + 1;
    // At most eight pieces are read from the line start; if `at` lies beyond them, the result is
    // empty.
    const std::vector<Piece> pieces = output_pieces(text, from, 8);
    const Piece* holding = piece_holding(pieces, at);
    return holding == nullptr ? std::nullopt : std::optional<Piece>(*holding);
}

}  // namespace purrvale::check
