#include "checker/modes/class_mode.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "checker/builds/submission_build.hpp"
#include "checker/class_check.hpp"
#include "checker/classes/class_roster.hpp"
#include "checker/command_words.hpp"
#include "checker/modes/class_outputs.hpp"
#include "checker/modes/exit_status.hpp"
#include "checker/modes/run_facts.hpp"
#include "checker/reports/text_report.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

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

// A folder for the builds that is the checker's own, and gone once the check is.
class BuildsFolder {
public:
    explicit BuildsFolder(std::string given) : path_(std::move(given)) {
        if (path_.empty()) {
            std::string pattern = (fs::temp_directory_path() / "purrvale-builds-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                throw std::runtime_error("cannot make a folder for the builds");
            }
            path_ = pattern;
            own_ = true;
        }
        fs::create_directories(path_);
        path_ = fs::canonical(path_).string();
    }
    BuildsFolder(const BuildsFolder&) = delete;
    BuildsFolder& operator=(const BuildsFolder&) = delete;
    BuildsFolder(BuildsFolder&&) = delete;
    BuildsFolder& operator=(BuildsFolder&&) = delete;
    ~BuildsFolder() {
        if (own_) {
            std::error_code error;
            fs::remove_all(path_, error);
        }
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool own_ = false;
};

// The positions in the class of the submissions that the shard holds.
std::vector<std::size_t> positions_held(const ClassShard& shard) {
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < shard.class_size; ++position) {
        if (shard.holds(position)) {
            positions.push_back(position);
        }
    }
    return positions;
}

// The submissions of the shard built, then checked side by side: one result each, in the
// class's order.
std::vector<ProgramResult> check_submissions(const CommandLine& line, ClassShard& shard,
                                             RunningGroups& groups) {
    std::vector<Submission> submissions;
    if (!line.class_folder.empty()) {
        submissions = class_submissions(line.class_folder, line.id_pattern);
    }
    if (!line.roster.empty()) {
        submissions = with_roster(std::move(submissions), line.roster, line.class_folder);
    }
    if (submissions.empty()) {
        throw std::runtime_error("the class has no submissions");
    }
    // Every classmate's folder is hidden from each program, those of other shards too.
    CheckOptions options = line.options;
    for (const Submission& submission : submissions) {
        if (!submission.folder.empty()) {
            options.sandbox.classmates.push_back({submission.folder});
        }
    }
    shard.class_size = submissions.size();
    const std::vector<std::size_t> positions = positions_held(shard);
    std::vector<Submission> held(positions.size());
    std::transform(positions.begin(), positions.end(), held.begin(),
                   [&](std::size_t position) { return std::move(submissions[position]); });
    submissions = std::move(held);
    const BuildsFolder builds(line.builds_folder);
    BuildSettings settings;
    settings.build = line.build;
    settings.run = line.run;
    settings.builds_folder = builds.path();
    settings.sandbox = line.options.sandbox;
    settings.time_limit = std::chrono::milliseconds(static_cast<long>(line.build_seconds * 1000));
    const auto started = std::chrono::steady_clock::now();
    const std::vector<BuiltSubmission> built =
        build_all(submissions, settings, line.options.jobs, groups);
    const auto built_count = std::count_if(built.begin(), built.end(),
                                           [](const auto& one) { return !one.program.empty(); });
    std::cout << "Built " << built_count << " of " << submissions.size() << " submissions in "
              << seconds_text(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started))
              << ".\n\n"
              << std::flush;

    std::vector<std::vector<std::string>> programs;
    for (const BuiltSubmission& one : built) {
        if (!one.program.empty()) {
            programs.push_back(one.program);
        }
    }
    std::vector<ProgramResult> ran = run_class(programs, options, groups);
    std::vector<ProgramResult> results;
    std::size_t next = 0;
    for (std::size_t i = 0; i < submissions.size(); ++i) {
        ProgramResult result;
        if (!built[i].program.empty()) {
            result = std::move(ran[next++]);
        } else {
            result.build_error = built[i].build_error;
        }
        result.id = submissions[i].id;
        result.name = submissions[i].name;
        result.language = built[i].language;
        result.took += built[i].took;
        result.position = positions[i];
        results.push_back(std::move(result));
    }
    return results;
}

// The programs of a class given as command lines that the shard holds, checked.
std::vector<ProgramResult> check_programs(const std::vector<std::vector<std::string>>& programs,
                                          const CheckOptions& options, ClassShard& shard,
                                          RunningGroups& groups) {
    shard.class_size = programs.size();
    const std::vector<std::size_t> positions = positions_held(shard);
    std::vector<std::vector<std::string>> held(positions.size());
    std::transform(positions.begin(), positions.end(), held.begin(),
                   [&](std::size_t position) { return programs[position]; });
    std::vector<ProgramResult> results = run_class(held, options, groups);
    for (std::size_t i = 0; i < results.size(); ++i) {
        results[i].position = positions[i];
    }
    return results;
}

// "purrvale-check: checking 4 programs with 53 named checks and ...", and the sandbox.
void write_class_heading(const std::string& what, const CheckOptions& options) {
    std::cout << "purrvale-check: " << what << " with " << named_count(options)
              << " named checks and "
              << (chosen(options, random_sessions_name) ? options.sessions : 0)
              << " random sessions each (seed " << options.seed << "), " << options.jobs
              << " at a time\n"
              << sandbox_text(options.sandbox) << "\n\n"
              << std::flush;
}

}  // namespace

int check_whole_class(const CommandLine& line, RunningGroups& groups) {
    const CheckOptions& options = line.options;
    ClassShard shard = line.shard;
    const std::string part = shard.count == 1 ? std::string()
                                              : " (shard " + std::to_string(shard.number) + " of " +
                                                    std::to_string(shard.count) + ")";
    std::vector<ProgramResult> results;
    const auto started = std::chrono::steady_clock::now();
    try {
        if (line.from_submissions()) {
            write_class_heading("building and checking a class" + part, options);
            results = check_submissions(line, shard, groups);
        } else {
            const auto programs = class_programs(line);
            if (!programs) {
                return could_not_run;
            }
            if (programs->empty()) {
                std::cerr << "purrvale-check: no programs to check\n";
                return could_not_run;
            }
            write_class_heading("checking " + std::to_string(programs->size()) + " programs" + part,
                                options);
            results = check_programs(*programs, options, shard, groups);
        }
    } catch (const SandboxUnavailable& error) {
        std::cerr << sandbox_unavailable(error) << '\n';
        return could_not_run;
    } catch (const std::runtime_error& error) {
        std::cerr << "purrvale-check: " << error.what() << '\n';
        return could_not_run;
    }
    // A submission that never ran misses what the others could earn: the checks chosen.
    std::vector<std::string> names = named_check_names(options);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return !chosen(options, name); }),
                names.end());
    const bool random_sessions = options.sessions != 0 && chosen(options, random_sessions_name);
    for (ProgramResult& result : results) {
        result.points = result.suite ? points_of(*result.suite, line.point_rules)
                                     : points_missed(names, random_sessions, line.point_rules);
    }
    return write_class_outputs(line, results, options, shard, started);
}

}  // namespace purrvale::check
