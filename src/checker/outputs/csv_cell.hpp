#pragma once

#include <string>

namespace purrvale::check {

// A text cell for a spreadsheet, in quotes. A cell that a spreadsheet would take for a formula
// begins with a quote mark, so that a name or an output never computes anything there.
std::string csv_cell(std::string text);

// The text as such a cell holds it, before its quotes.
std::string formula_free(std::string text);

// A cell as it was, written back as a platform writes its own: in quotes only where it holds a
// comma, a quote or a line end.
std::string csv_field(const std::string& text);

}  // namespace purrvale::check
