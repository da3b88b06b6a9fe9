#include "checker/modes/class_mode.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>

#include "checker/class_check.hpp"
#include "checker/command_words.hpp"
#include "checker/modes/exit_status.hpp"
#include "checker/modes/run_facts.hpp"
#include "checker/reports/class_table.hpp"
#include "checker/reports/html_report.hpp"
#include "checker/reports/json_report.hpp"
#include "checker/reports/junit_report.hpp"
#include "checker/reports/text_report.hpp"

namespace purrvale::check {
namespace {

// The class's command lines, from the arguments or from a file, split as a shell splits them.
std::optional<std::vector<std::vector<std::string>>> class_programs(const CommandLine& line) {
    std::vector<std::string> commands = line.options.program;
    if (!line.each_from.empty()) {
        std::ifstream list(line.each_from);
        if (!list) {
            std::cerr << "purrvale-check: cannot read " << line.each_from << '\n';
            return std::nullopt;
        }
        commands.clear();
        for (std::string command; std::getline(list, command);) {
            commands.push_back(command);
        }
    }
    std::vector<std::vector<std::string>> programs;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        try {
            programs.push_back(command_words(commands[i]));
        } catch (const CommandLineError& error) {
            std::cerr << "purrvale-check: cannot split "
                      << (line.each_from.empty() ? "command " : line.each_from + ", line ") << i + 1
                      << ": " << error.what() << '\n';
            return std::nullopt;
        }
    }
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [](const auto& words) { return words.empty(); }),
                   programs.end());
    return programs;
}

}  // namespace

int check_whole_class(const CommandLine& line, RunningGroups& groups) {
    const CheckOptions& options = line.options;
    const auto programs = class_programs(line);
    if (!programs) {
        return could_not_run;
    }
    if (programs->empty()) {
        std::cerr << "purrvale-check: no programs to check\n";
        return could_not_run;
    }
    std::cout << "purrvale-check: checking " << programs->size() << " programs with "
              << named_count(options) << " named checks and "
              << (chosen(options, random_sessions_name) ? options.sessions : 0)
              << " random sessions each (seed " << options.seed << "), " << options.jobs
              << " at a time\n"
              << sandbox_text(options.sandbox) << "\n\n"
              << std::flush;
    const auto started = std::chrono::steady_clock::now();
    std::vector<ProgramResult> results;
    try {
        results = run_class(*programs, options, groups);
    } catch (const SandboxUnavailable& error) {
        std::cerr << sandbox_unavailable(error.what()) << '\n';
        return could_not_run;
    }
    write_class_table(std::cout, results, options);
    write_timing(std::cout,
                 std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started),
                 own_processor_time());
    bool written = true;
    const auto write = [&](const std::string& path, bool done) {
        if (!path.empty() && !done) {
            std::cerr << "purrvale-check: cannot write " << path << '\n';
            written = false;
        }
    };
    write(line.json_path,
          line.json_path.empty() || write_class_json(line.json_path, results, options));
    write(line.junit_path,
          line.junit_path.empty() || write_class_junit(line.junit_path, results, options));
    write(line.csv_path, line.csv_path.empty() || write_class_csv(line.csv_path, results));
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
