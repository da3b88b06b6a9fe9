/*
 * Turns each program's result into a row of display strings, and writes those rows either as an
 * aligned table on a stream or as a CSV file. class_rows is the one place where a result becomes
 * text. A build error, a program that could not be started and a suite that ran each fill the row
 * differently, and both writers read only the row. The terminal table must see every row before it
 * writes anything, because its first column is as wide as the widest label.
 */
#include "checker/outputs/class_table.hpp"

#include <algorithm>
#include <fstream>

#include "checker/judging/judgement.hpp"
#include "checker/outputs/csv_cell.hpp"

namespace purrvale::check {
namespace {

// A class that came with ids is shown by them; one given as command lines by those.
bool has_ids(const std::vector<ProgramResult>& results) {
    // One result with an id is enough: every row is then labelled by id and name, even a row whose
    // own id is empty.
    return std::any_of(results.begin(), results.end(),
                       [](const ProgramResult& result) { return !result.id.empty(); });
}

// The line of a build's error that says what is wrong: its first, where the first error leads.
std::string first_line(const std::string& text) {
    // With no line end, find returns npos and substr(0, npos) keeps the whole text; an error that
    // begins with a line end gives an empty line.
    return text.substr(0, text.find('\n'));
}

}  // namespace

// One row per result, in the same order. Points, maximum and time are filled for every program;
// the check counts stay empty for a program that did not build or could not be started.
std::vector<ClassRow> class_rows(const std::vector<ProgramResult>& results) {
    std::vector<ClassRow> rows;
    for (const ProgramResult& result : results) {
        ClassRow row;
        row.id = result.id;
        row.name = result.name;
        row.program = program_text(result.program);
        row.seconds = seconds_text(result.took);
        // Dividing the count by 1000 gives the seconds as a plain number for the CSV column, while
        // seconds holds the text that seconds_text makes.
        row.seconds_number = points_text(static_cast<double>(result.took.count()) / 1000.0);
        row.points = points_text(result.points.score);
        row.maximum = points_text(result.points.maximum);
        // A build error comes before everything else: the row names no check, and its hint is the
        // error's first line.
        if (!result.build_error.empty()) {
            row.first_failure = "does not build";
            row.hint = first_line(result.build_error);
            rows.push_back(row);
            continue;
        }
        // It built but has no suite, so it could not be started; first_failure stays empty, so
        // failure_and_hint shows the start error alone.
        if (!result.suite) {
            row.hint = "cannot be started: " + result.start_error;
            rows.push_back(row);
            continue;
        }
        const SuiteResult& suite = *result.suite;
        const auto passed = std::count_if(suite.named.begin(), suite.named.end(),
                                          [](const CheckResult& r) { return r.judgement.agrees; });
        row.named_passed = std::to_string(passed);
        row.named_total = std::to_string(suite.named.size());
        // The random counts come from the suite's own tallies against the sessions planned, not
        // from the checks listed in random.
        row.random_agreeing = std::to_string(suite.random_agreeing());
        row.random_total = std::to_string(suite.random_planned());
        row.named = row.named_passed + " of " + row.named_total;
        row.random = row.random_agreeing + " of " + row.random_total;
        // Named failures are gathered before random ones, each in its own order, so a random
        // session is shown first only when every named check agrees.
        std::vector<const CheckResult*> failing;
        for (const auto* results_of : {&suite.named, &suite.random}) {
            for (const CheckResult& check : *results_of) {
                if (!check.judgement.agrees) {
                    failing.push_back(&check);
                }
            }
        }
        // When every check agrees, both fields stay empty, and the writers show such a row as "all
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
    // With one part empty the other is returned alone, without a colon; with both empty the result
    // is empty.
    if (row.first_failure.empty() || row.hint.empty()) {
        return row.first_failure + row.hint;
    }
    return row.first_failure + ": " + row.hint;
}

void write_class_table(std::ostream& out, const std::vector<ProgramResult>& results,
                       const CheckOptions& options) {
    const std::vector<ClassRow> rows = class_rows(results);
    const bool ids = has_ids(results);
    // A name follows the id only when it adds something: id "s17" with name "s17" shows just
    // "s17".
    const auto who = [ids](const ClassRow& row) {
        return ids ? row.id + (row.name.empty() || row.name == row.id ? "" : " " + row.name)
                   : row.program;
    };
    // The width starts at the header's length, so a short label never squeezes the header:
    // "student" is seven letters.
    std::size_t width = std::string(ids ? "student" : "program").size();
    for (const ClassRow& row : rows) {
        width = std::max(width, who(row).size());
    }
    // Pads with spaces but never cuts: a longer text comes out whole and pushes the rest of its
    // line to the right.
    const auto padded = [](const std::string& text, std::size_t size) {
        return text + std::string(size > text.size() ? size - text.size() : 0, ' ');
    };
    // The other columns have fixed widths, so a longer points or time text shifts only its own
    // line.
    out << padded(ids ? "student" : "program", width) << "  " << padded("points", 13) << "  "
        << padded("named", 9) << "  " << padded("random", 11) << "  " << padded("time", 8)
        << "  first failing check: hint\n";
    for (const ClassRow& row : rows) {
        out << padded(who(row), width) << "  " << padded(row.points + " of " + row.maximum, 13)
            << "  " << padded(row.named, 9) << "  " << padded(row.random, 11) << "  "
            << padded(row.seconds, 8) << "  "
            << (row.first_failure.empty() && row.hint.empty() ? "all agree" : failure_and_hint(row))
            << '\n';
    }
    // Seed and session count are printed as the command-line part that reruns every program with
    // the same sessions.
    out << "\nEvery program had the same checks and random sessions: --seed " << options.seed
        << " --sessions " << options.sessions << " repeats them.\n";
}

bool write_class_csv(const std::string& path, const std::vector<ProgramResult>& results) {
    std::ofstream out(path, std::ios::binary);
    // The counts are written as separate columns and the time as a plain number. Every text cell
    // goes through csv_cell, while number cells are written bare.
    out << "id,name,program,points,maximum,named checks passed,named checks,"
           "random sessions agreeing,random sessions,first failing check,hint,seconds\n";
    for (const ClassRow& row : class_rows(results)) {
        out << csv_cell(row.id) << ',' << csv_cell(row.name) << ',' << csv_cell(row.program) << ','
            << row.points << ',' << row.maximum << ',' << row.named_passed << ',' << row.named_total
            << ',' << row.random_agreeing << ',' << row.random_total << ','
            << csv_cell(row.first_failure) << ',' << csv_cell(row.hint) << ',' << row.seconds_number
            << '\n';
    }
    // The stream's state after the last write also reports a file that could not be opened, as
    // false.
    return static_cast<bool>(out);
}

}  // namespace purrvale::check
