/*
 * Lists, once, every file the checker can write, and writes the ones that were asked for.
 * output_files returns a static table with one OutputFile row per option: its help texts, its
 * refusal texts, and a writer for one program and a writer for a class, either of which may be
 * null. write_program_files and write_class_files both go through write_files. It walks the table
 * in order, looks up each row's option in the map of paths, and calls the chosen writer column
 * only where a path was given and that writer exists. A failed write is reported and the walk goes
 * on, so one failure does not stop the other files.
 */
#include "checker/modes/output_files.hpp"

#include <iostream>

#include "checker/engine/points.hpp"
#include "checker/outputs/class_table.hpp"
#include "checker/outputs/grade_book.hpp"
#include "checker/outputs/gradescope_report.hpp"
#include "checker/outputs/html_report.hpp"
#include "checker/outputs/json_report.hpp"
#include "checker/outputs/junit_report.hpp"
#include "checker/outputs/student_reports.hpp"

namespace purrvale::check {

// A missing option gives an empty string, which every caller takes to mean that file was not asked
// for.
std::string output_path(const std::map<std::string, std::string>& paths,
                        const std::string& option) {
    const auto found = paths.find(option);
    return found == paths.end() ? std::string() : found->second;
}

const std::vector<OutputFile>& output_files() {
    // A function-local static: it is built once, on the first call, and the returned reference
    // stays valid for the whole program.
    static const std::vector<OutputFile> table{
        // The students' own reports come first: the class page links to them.
        {"--reports",
         "With a class: write each student's own report into this folder, ID/report.html, "
         "report.txt and results.json",
         "Write each student's own report into this folder, ID/report.html, report.txt and "
         "results.json",
         "--reports writes each student's report, and needs --class, --roster, --each or "
         "--each-from",
         nullptr, nullptr,
         [](const std::string& path, const ClassFiles& from) {
             // The --html path, empty if it was not asked for, is passed so that each student's
             // report can link to the class page. This is why the reports row comes first.
             return write_student_reports(path, from.results, from.options,
                                          output_path(from.paths, "--html"));
         }},
        {"--json", "Write every check as JSON to this file (with a class, every program's)",
         "Write the whole class as JSON to this file", nullptr, nullptr,
         [](const std::string& path, const ProgramFiles& from) {
             return write_json_report(path, from.suite, from.options);
         },
         [](const std::string& path, const ClassFiles& from) {
             // The shard is recorded in the class JSON. read_class_json reads it back when shards
             // are merged.
             return write_class_json(path, from.results, from.options, from.shard);
         }},
        {"--junit", "Write every check as JUnit XML to this file",
         "Write the whole class as JUnit XML to this file", nullptr, nullptr,
         [](const std::string& path, const ProgramFiles& from) {
             return write_junit_report(path, from.suite, from.options);
         },
         [](const std::string& path, const ClassFiles& from) {
             return write_class_junit(path, from.results, from.options);
         }},
        {"--csv", "With a class: write the class table as CSV, numbers as numbers",
         "Write the class table as CSV, numbers as numbers",
         "--csv writes the class table, and needs --class, --roster, --each or --each-from",
         nullptr, nullptr,
         [](const std::string& path, const ClassFiles& from) {
             return write_class_csv(path, from.results);
         }},
        {"--grades",
         "With a class: write a grade book as CSV: id, name, points, maximum, feedback; or the "
         "platform's roster (Moodle's worksheet, Canvas's export) with the grades filled in",
         "Write a grade book as CSV: id, name, points, maximum, feedback",
         "--grades writes a class's grade book, and needs --class, --roster, --each or "
         "--each-from",
         nullptr, nullptr,
         [](const std::string& path, const ClassFiles& from) {
             // The roster may be null, and a scale of 0 defers to the roster's maximum or the
             // points' maximum, as ClassFiles describes.
             return write_grade_book(path, from.results, from.roster, from.scale);
         }},
        {"--html",
         "Write a page to look at in a browser: the checks, and each failure with the expected "
         "and actual output side by side",
         "Write the class page to this file", nullptr, nullptr,
         [](const std::string& path, const ProgramFiles& from) {
             return write_html_report(path, from.suite, from.options);
         },
         [](const std::string& path, const ClassFiles& from) {
             return write_class_html(path, from.results, from.options);
         }},
        {"--gradescope",
         "Write a course autograder's results file (score, and each check as a test)", nullptr,
         nullptr, "--gradescope is for one submission, as the autograder runs it",
         [](const std::string& path, const ProgramFiles& from) {
             // The autograder's file needs a score, so the points are worked out here from the
             // suite, the point rules and the tolerate option. This row has no class writer.
             return write_gradescope_results(
                 path, from.suite, points_of(from.suite, from.point_rules, from.options.tolerate),
                 from.autograder);
         },
         nullptr},
    };
    return table;
}

namespace {

// Writer is the function-pointer type of one column. writer is a pointer to a member that picks
// which column, program or class, is called for every row.
template <typename Files, typename Writer>
bool write_files(const std::map<std::string, std::string>& paths, const Files& files,
                 Writer OutputFile::*writer) {
    bool written = true;
    for (const OutputFile& output : output_files()) {
        const std::string path = output_path(paths, output.option);
        // Short-circuiting means the writer is called only when a path was given and the row has a
        // writer for this mode. A row with no such writer is skipped here without a message.
        if (!path.empty() && output.*writer != nullptr && !(output.*writer)(path, files)) {
            std::cerr << "purrvale-check: cannot write " << path << '\n';
            // The loop goes on after a failure, so the other files are still written and each
            // unwritable path is named.
            written = false;
        }
    }
    return written;
}

}  // namespace

bool write_program_files(const std::map<std::string, std::string>& paths,
                         const ProgramFiles& from) {
    return write_files(paths, from, &OutputFile::for_a_program);
}

bool write_class_files(const std::map<std::string, std::string>& paths, const ClassFiles& from) {
    return write_files(paths, from, &OutputFile::for_a_class);
}

}  // namespace purrvale::check
