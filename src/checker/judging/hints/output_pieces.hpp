#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace purrvale::check {

// What a piece of the shop's output is, as a student would name it.
enum class PieceKind {
    notice,
    greeting,
    command_prompt,
    add_prompt,
    delete_prompt,
    statement,
    statement_line,  // a line of a statement whose heading is not there
    unknown_command,
    unknown_item,
    negative_quantity,
    cancelled,
    minimum,
    payment_prompt,
    payment_refused,
    new_payment_prompt,
    schedule_line,
    total_owed,
    payments,
    closing_text,
    empty_line,
    other,  // a line the shop never writes
};

// A prompt, a line, or a statement of several lines, from the start of a text on.
struct Piece {
    PieceKind kind = PieceKind::other;
    std::size_t offset = 0;
    std::string_view text;
};

// The pieces of `text` from `from`, at most `most` of them.
std::vector<Piece> output_pieces(std::string_view text, std::size_t from = 0,
                                 std::size_t most = 64);

// The piece that holds byte `at`, or null when none of `pieces` does.
const Piece* piece_holding(const std::vector<Piece>& pieces, std::size_t at);

// The piece of `text` that holds byte `at`, cut from the start of its line.
std::optional<Piece> piece_at(std::string_view text, std::size_t at);

// "the command prompt", "the basket statement (total $11.00)", "\"Unknown item\"".
std::string described(const Piece& piece);

// The shop's fixed texts, and whether each is a prompt: a prompt ends in a blank and no line end.
struct FixedText {
    std::string_view text;
    bool prompt;
};

const std::vector<FixedText>& fixed_texts();

}  // namespace purrvale::check
