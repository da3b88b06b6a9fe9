#include "checker/outputs/grade_book.hpp"

#include <algorithm>
#include <fstream>

#include "checker/outputs/class_table.hpp"
#include "checker/outputs/csv_cell.hpp"

namespace purrvale::check {

std::string one_line_feedback(const ProgramResult& result) {
    constexpr std::size_t most = 400;
    const ClassRow row = class_rows({result}).front();
    std::string feedback =
        row.first_failure.empty() && row.hint.empty() ? "all agree" : failure_and_hint(row);
    feedback.resize(std::min(feedback.size(), feedback.find('\n')));
    if (feedback.size() > most) {
        feedback.resize(most - 3);
        feedback += "...";
    }
    return feedback;
}

bool write_grade_book(const std::string& path, const std::vector<ProgramResult>& results) {
    std::ofstream out(path, std::ios::binary);
    out << "id,name,points,maximum,feedback\n";
    for (const ProgramResult& result : results) {
        out << csv_cell(result.id) << ',' << csv_cell(result.name) << ','
            << points_text(result.points.score) << ',' << points_text(result.points.maximum) << ','
            << csv_cell(one_line_feedback(result)) << '\n';
    }
    return static_cast<bool>(out);
}

}  // namespace purrvale::check
