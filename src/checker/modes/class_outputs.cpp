#include "checker/modes/class_outputs.hpp"

#include <algorithm>
#include <iostream>
#include <string>

#include "checker/modes/exit_status.hpp"
#include "checker/modes/output_files.hpp"
#include "checker/modes/run_facts.hpp"
#include "checker/outputs/class_table.hpp"
#include "checker/outputs/text_report.hpp"

namespace purrvale::check {

int write_class_outputs(const CommandLine& line, std::vector<ProgramResult>& results,
                        const CheckOptions& options, const ClassShard& shard,
                        std::chrono::steady_clock::time_point started, const RosterFile* roster) {
    // The students' own reports first, as the table of files orders them, and the table on
    // standard output once every file is written.
    const bool written = write_class_files(
        line.outputs, {results, options, shard, line.outputs, roster, line.scale});
    write_class_table(std::cout, results, options);
    write_timing(std::cout,
                 std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started),
                 own_processor_time());
    if (!written) {
        return could_not_run;
    }
    // A shard has done its work once it has checked its students, whatever they got: an engine
    // that runs it takes any other status for a failure, and never reaches the merge.
    if (shard.count > 1) {
        return all_agree;
    }
    const bool all = std::all_of(results.begin(), results.end(), [](const auto& result) {
        return result.suite && result.suite->all_agree();
    });
    return all ? all_agree : some_differ;
}

}  // namespace purrvale::check
