/*
 * Writes grade books from a class's results, either as its own CSV with one line per result or as
 * a platform's roster written back with the grade and feedback cells filled in. Both paths share
 * the scaling of points and the one-line feedback. The feedback is built from the class table's
 * row for each result.
 */
#include "checker/outputs/grade_book.hpp"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>

#include "checker/outputs/class_table.hpp"
#include "checker/outputs/csv_cell.hpp"

namespace purrvale::check {
namespace {

// Points as a platform takes a grade: two decimals, as it writes its own.
std::string grade_text(double points) {
    std::ostringstream text;
    // The classic locale keeps a point as the decimal mark whatever the global locale is: 47.5
    // becomes "47.50".
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(2) << points;
    return text.str();
}

struct Scaled {
    double score;
    double maximum;
};

Scaled scaled(const ProgramResult& result, double maximum) {
    // Without a positive target and a positive maximum of their own, points stay as earned;
    // otherwise they scale in proportion: 30 of 40 scaled to 10 gives 7.5 of 10.
    if (maximum <= 0 || result.points.maximum <= 0) {
        return {result.points.score, result.points.maximum};
    }
    return {result.points.score * maximum / result.points.maximum, maximum};
}

bool write_platform_book(std::ofstream& out, const std::vector<ProgramResult>& results,
                         const RosterFile& roster, double maximum) {
    // A copy of the roster's cells, so that only the cells set below differ from what was read.
    std::vector<std::vector<std::string>> records = roster.records;
    for (const RosterRow& row : roster.rows) {
        // Roster rows are matched to results by id. A roster row without a result keeps its cells,
        // and a result without a roster row is not written.
        const auto result =
            std::find_if(results.begin(), results.end(),
                         [&](const ProgramResult& one) { return one.id == row.id; });
        if (result == results.end()) {
            continue;
        }
        std::vector<std::string>& record = records[row.record];
        // npos marks a roster without a feedback column and is kept out of the widest index.
        const std::size_t widest =
            std::max(roster.grade_column,
                     roster.feedback_column == std::string::npos ? 0 : roster.feedback_column);
        // A record shorter than the grade or feedback column is padded with empty cells so that
        // both indexes are in range.
        if (record.size() <= widest) {
            record.resize(widest + 1);
        }
        record[roster.grade_column] = grade_text(scaled(*result, maximum).score);
        if (roster.feedback_column != std::string::npos) {
            // The feedback is the checker's own text: a cell a spreadsheet never reads as a
            // formula.
            record[roster.feedback_column] = formula_free(one_line_feedback(*result));
        }
    }
    for (const std::vector<std::string>& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            // csv_field quotes only cells that hold a comma, a quote or a line end.
            out << (i == 0 ? "" : ",") << csv_field(record[i]);
        }
        out << '\n';
    }
    return static_cast<bool>(out);
}

}  // namespace

std::string one_line_feedback(const ProgramResult& result) {
    constexpr std::size_t most = 400;
    // class_rows gives exactly one row for a one-element list, so front always exists.
    const ClassRow row = class_rows({result}).front();
    std::string feedback =
        row.first_failure.empty() && row.hint.empty() ? "all agree" : failure_and_hint(row);
    // Keeps only the first line; when there is no line end, find gives npos and min keeps the
    // whole text.
    feedback.resize(std::min(feedback.size(), feedback.find('\n')));
    // Text longer than 400 characters is cut to 397 and ends in "...", 400 in all.
    if (feedback.size() > most) {
        feedback.resize(most - 3);
        feedback += "...";
    }
    return feedback;
}

bool write_grade_book(const std::string& path, const std::vector<ProgramResult>& results,
                      const RosterFile* roster, double scale) {
    std::ofstream out(path, std::ios::binary);
    // A positive scale wins; else the roster's maximum; else 0, which leaves the points unscaled.
    const double maximum = scale > 0 ? scale : roster != nullptr ? roster->maximum : 0;
    // A roster in the checker's own layout gets the plain CSV below, just as having no roster
    // does.
    if (roster != nullptr && roster->layout != RosterLayout::own) {
        return write_platform_book(out, results, *roster, maximum);
    }
    out << "id,name,points,maximum,feedback\n";
    for (const ProgramResult& result : results) {
        const Scaled points = scaled(result, maximum);
        out << csv_cell(result.id) << ',' << csv_cell(result.name) << ','
            << points_text(points.score) << ',' << points_text(points.maximum) << ','
            << csv_cell(one_line_feedback(result)) << '\n';
    }
    return static_cast<bool>(out);
}

}  // namespace purrvale::check
