#include "checker/modes/class_outputs.hpp"

#include <algorithm>
#include <iostream>
#include <string>

#include "checker/modes/exit_status.hpp"
#include "checker/modes/run_facts.hpp"
#include "checker/outputs/class_table.hpp"
#include "checker/outputs/grade_book.hpp"
#include "checker/outputs/html_report.hpp"
#include "checker/outputs/json_report.hpp"
#include "checker/outputs/junit_report.hpp"
#include "checker/outputs/student_reports.hpp"
#include "checker/outputs/text_report.hpp"

namespace purrvale::check {

int write_class_outputs(const CommandLine& line, std::vector<ProgramResult>& results,
                        const CheckOptions& options, const ClassShard& shard,
                        std::chrono::steady_clock::time_point started) {
    bool written = true;
    const auto write = [&](const std::string& path, bool done) {
        if (!path.empty() && !done) {
            std::cerr << "purrvale-check: cannot write " << path << '\n';
            written = false;
        }
    };
    // The students' own reports come first: the class page links to them.
    write(line.reports_directory,
          line.reports_directory.empty() ||
              write_student_reports(line.reports_directory, results, options, line.html_path));
    write_class_table(std::cout, results, options);
    write_timing(std::cout,
                 std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started),
                 own_processor_time());
    write(line.json_path,
          line.json_path.empty() || write_class_json(line.json_path, results, options, shard));
    write(line.junit_path,
          line.junit_path.empty() || write_class_junit(line.junit_path, results, options));
    write(line.csv_path, line.csv_path.empty() || write_class_csv(line.csv_path, results));
    write(line.grades_path,
          line.grades_path.empty() || write_grade_book(line.grades_path, results));
    write(line.html_path,
          line.html_path.empty() || write_class_html(line.html_path, results, options));
    if (!written) {
        return could_not_run;
    }
    const bool all = std::all_of(results.begin(), results.end(), [](const auto& result) {
        return result.suite && result.suite->all_agree();
    });
    return all ? all_agree : some_differ;
}

}  // namespace purrvale::check
