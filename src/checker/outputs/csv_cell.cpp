/*
 * Builds CSV cell text: csv_cell puts an apostrophe before formula-like text and then always
 * quotes it, while csv_field quotes only when it must.
 */
#include "checker/outputs/csv_cell.hpp"

#include <string_view>
#include <utility>

namespace purrvale::check {
namespace {

std::string quoted(const std::string& text) {
    std::string cell = "\"";
    for (const char c : text) {
        // A quote inside the text is doubled: a"b becomes "a""b".
        cell += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return cell + "\"";
}

}  // namespace

std::string formula_free(std::string text) {
    // Only the first character is tested; any of these six gets the apostrophe, so "-3" becomes
    // "'-3".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos) {
        text.insert(0, "'");
    }
    return text;
}

std::string csv_cell(std::string text) {
    return quoted(formula_free(std::move(text)));
}

std::string csv_field(const std::string& text) {
    return text.find_first_of(",\"\r\n") == std::string::npos ? text : quoted(text);
}

}  // namespace purrvale::check
