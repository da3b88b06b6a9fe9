#include "checker/outputs/csv_cell.hpp"

#include <string_view>
#include <utility>

namespace purrvale::check {

std::string formula_free(std::string text) {
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos) {
        text.insert(0, "'");
    }
    return text;
}

std::string csv_cell(std::string text) {
    text = formula_free(std::move(text));
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace purrvale::check
