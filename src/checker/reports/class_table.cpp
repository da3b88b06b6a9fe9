/*
 * Summarises a class of programs, one row each, as an aligned text table or as a CSV file.
 * class_rows turns each ProgramResult into row text: the named checks passed, the random sessions
 * agreeing, the first failing check with its hint, or the reason the program could not start. Both
 * writers build their output from these rows, so the table and the CSV show the same values.
 */
#include "checker/reports/class_table.hpp"

#include <algorithm>
#include <fstream>

#include "checker/judging/judgement.hpp"

namespace purrvale::check {
namespace {

// Text that starts with =, +, -, @, a tab or a carriage return gets a leading apostrophe, so a
// spreadsheet does not read it as a formula. Every cell is then quoted, with inner quotes doubled:
// -5 becomes "'-5", and say "hi" becomes "say ""hi""".
std::string csv_cell(std::string text) {
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos) {
        text.insert(0, "'");
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

}  // namespace

std::vector<ClassRow> class_rows(const std::vector<ProgramResult>& results) {
    std::vector<ClassRow> rows;
    for (const ProgramResult& result : results) {
        ClassRow row;
        row.program = program_text(result.program);
        row.seconds = seconds_text(result.took);
        // A program that never started gets only its name, its time and the start error as its
        // hint; its named and random cells stay empty.
        if (!result.suite) {
            row.hint = "cannot be started: " + result.start_error;
            rows.push_back(row);
            continue;
        }
        const SuiteResult& suite = *result.suite;
        const auto passed = std::count_if(suite.named.begin(), suite.named.end(),
                                          [](const CheckResult& r) { return r.judgement.agrees; });
        row.named = std::to_string(passed) + " of " + std::to_string(suite.named.size());
        // The random count is measured against random_planned rather than the number of random
        // results.
        row.random = std::to_string(suite.random_agreeing()) + " of " +
                     std::to_string(suite.random_planned());
        // Named checks are gathered before random ones, so a failing named check is reported ahead
        // of any random session.
        std::vector<const CheckResult*> failing;
        for (const auto* results_of : {&suite.named, &suite.random}) {
            for (const CheckResult& check : *results_of) {
                if (!check.judgement.agrees) {
                    failing.push_back(&check);
                }
            }
        }
        // When every check agrees, first_failure and hint stay empty, and the table shows "all
        // agree".
        if (!failing.empty()) {
            row.first_failure = failing.front()->name;
            row.hint = failing.front()->judgement.hint;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string failure_and_hint(const ClassRow& row) {
    // The two parts are joined with ": " only when both are present; otherwise whichever one is
    // set is shown alone.
    if (row.first_failure.empty() || row.hint.empty()) {
        return row.first_failure + row.hint;
    }
    return row.first_failure + ": " + row.hint;
}

void write_class_table(std::ostream& out, const std::vector<ProgramResult>& results,
                       const CheckOptions& options) {
    const std::vector<ClassRow> rows = class_rows(results);
    // The program column is at least as wide as its header, and as wide as the longest program
    // name.
    std::size_t width = std::string("program").size();
    for (const ClassRow& row : rows) {
        width = std::max(width, row.program.size());
    }
    // Padding never cuts text; a longer value just pushes the later columns to the right.
    const auto padded = [](const std::string& text, std::size_t size) {
        return text + std::string(size > text.size() ? size - text.size() : 0, ' ');
    };
    out << padded("program", width) << "  " << padded("named", 9) << "  " << padded("random", 11)
        << "  " << padded("time", 8) << "  first failing check: hint\n";
    for (const ClassRow& row : rows) {
        out << padded(row.program, width) << "  " << padded(row.named, 9) << "  "
            << padded(row.random, 11) << "  " << padded(row.seconds, 8) << "  "
            << (row.first_failure.empty() && row.hint.empty() ? "all agree" : failure_and_hint(row))
            << '\n';
    }
    out << "\nEvery program had the same checks and random sessions: --seed " << options.seed
        << " --sessions " << options.sessions << " repeats them.\n";
}

bool write_class_csv(const std::string& path, const std::vector<ProgramResult>& results) {
    // Binary mode writes each "\n" as it stands on every platform.
    std::ofstream out(path, std::ios::binary);
    out << "program,named checks passed,random sessions agreeing,first failing check,hint,"
           "seconds\n";
    for (const ClassRow& row : class_rows(results)) {
        out << csv_cell(row.program) << ',' << csv_cell(row.named) << ',' << csv_cell(row.random)
            << ',' << csv_cell(row.first_failure) << ',' << csv_cell(row.hint) << ','
            << csv_cell(row.seconds) << '\n';
    }
    // False when the file could not be opened or any write failed.
    return static_cast<bool>(out);
}

}  // namespace purrvale::check
