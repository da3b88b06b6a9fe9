/*
 * Checks a whole class, or the shard of it that one run holds, in one of two ways: submissions
 * from a class folder, a roster or both, built and then run; or programs given as command lines,
 * each in a sandbox room of its own where the sandbox is on. Both ways record the whole class's
 * size and digest in the shard before keeping only the positions it holds. Both then run the held
 * programs side by side under a progress line on standard error. check_whole_class picks the way,
 * turns failures into the could-not-run status, scores each result and passes them on to be
 * written.
 */
#include "checker/modes/class_mode.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "checker/engine/class_check.hpp"
#include "checker/engine/class_roster.hpp"
#include "checker/engine/submission_build.hpp"
#include "checker/modes/build_settings.hpp"
#include "checker/modes/class_outputs.hpp"
#include "checker/modes/class_progress.hpp"
#include "checker/modes/exit_status.hpp"
#include "checker/modes/run_facts.hpp"
#include "checker/outputs/text_report.hpp"
#include "checker/util/command_words.hpp"
#include "checker/util/shown_name.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// The class's command lines, from the arguments or from a file, split as a shell splits them.
std::optional<std::vector<std::vector<std::string>>> class_programs(const CommandLine& line) {
    // The commands given as options, unless a file is named: its lines then replace them, one
    // command a line.
    std::vector<std::string> commands = line.options.program;
    if (!line.each_from.empty()) {
        std::ifstream list(line.each_from);
        if (!list) {
            std::cerr << "purrvale-check: cannot read " << line.each_from << '\n';
            return std::nullopt;
        }
        commands.clear();
        // Blank lines are kept here and dropped only after splitting, so that the line number an
        // error names is the file's own.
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
    // A blank or empty command splits into no words, and is dropped.
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [](const auto& words) { return words.empty(); }),
                   programs.end());
    return programs;
}

// A digest of the class's lines, so that shards of two classes are never merged as one: FNV-1a,
// 64 bits, in hexadecimal.
std::string digest_of(const std::vector<std::string>& lines) {
    // Each line is hashed with a line end after it, so that the lines "ab","c" and "a","bc" give
    // different digests.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::string& line : lines) {
        const std::string ended = line + '\n';
        hash = std::accumulate(ended.begin(), ended.end(), hash, [](std::uint64_t sum, char c) {
            return (sum ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        });
    }
    std::ostringstream text;
    // Written without leading zeros, so two digests may differ in length.
    text << std::hex << hash;
    return text.str();
}

// The positions in the class of the submissions that the shard holds.
std::vector<std::size_t> positions_held(const ClassShard& shard) {
    std::vector<std::size_t> positions;
    // With `number` 2 of `count` 3 and a class of 7, the positions with position % 3 == 1 are
    // held: 1 and 4.
    for (std::size_t position = 0; position < shard.class_size; ++position) {
        if (shard.holds(position)) {
            positions.push_back(position);
        }
    }
    return positions;
}

// The submissions of the shard built, then checked side by side: one result each, in the
// class's order.
// Who the roster and the class folder do not agree on, for the teacher.
void write_unlisted(const RosterClass& joined, Unlisted unlisted) {
    // Each list is written only where it has entries, and the closing hint only where either had
    // one.
    const char* what = unlisted == Unlisted::grade ? "graded" : "not graded";
    if (!joined.folders_without_row.empty()) {
        std::cout << "Folders the roster has no row for, " << what << ":\n";
        for (const std::string& folder : joined.folders_without_row) {
            std::cout << "  " << shown_name(folder) << '\n';
        }
    }
    if (!joined.rows_without_folder.empty()) {
        std::cout << "Roster rows with no folder in the class, " << what << ":\n";
        for (const std::string& row : joined.rows_without_folder) {
            std::cout << "  " << shown_name(row) << '\n';
        }
    }
    if (!joined.folders_without_row.empty() || !joined.rows_without_folder.empty()) {
        std::cout << "(--unlisted skip, grade or error says what becomes of them)\n\n"
                  << std::flush;
    }
}

std::vector<ProgramResult> check_submissions(const CommandLine& line, const RosterFile* roster,
                                             ClassShard& shard, Leftovers& leftovers) {
    std::vector<Submission> submissions;
    // Moodle names each folder by the participant number its worksheet gives.
    const std::string id_pattern =
        line.id_pattern.empty() && roster != nullptr && roster->layout == RosterLayout::moodle
            ? "_([0-9]+)_assign"
            : line.id_pattern;
    // Declared outside the branch so that the folder lasts until this function returns, through
    // the builds and runs, not only while the submissions are gathered.
    std::optional<TemporaryFolder> gathered;
    if (!line.class_folder.empty()) {
        gathered.emplace("purrvale-files-XXXXXX", leftovers);
        submissions = class_submissions(line.class_folder, id_pattern, gathered->path());
    }
    if (roster != nullptr) {
        // A roster that is the class grades each of its rows, handed in or not.
        const Unlisted unlisted = line.class_folder.empty() ? Unlisted::grade : line.unlisted;
        RosterClass joined =
            with_roster(std::move(submissions), *roster, line.class_folder, unlisted);
        write_unlisted(joined, unlisted);
        submissions = std::move(joined.submissions);
    }
    // This error is caught in check_whole_class and ends the run as could_not_run.
    if (submissions.empty()) {
        throw std::runtime_error("the class has no submissions");
    }
    CheckOptions options = line.options;
    // Size and digest are taken from the whole class, before it is cut down to the shard, so every
    // shard of one class records the same ones.
    shard.class_size = submissions.size();
    // Each folder by its name alone: another machine may hold the class elsewhere.
    std::vector<std::string> who(submissions.size());
    std::transform(submissions.begin(), submissions.end(), who.begin(), [](const Submission& one) {
        // One tab-separated line a submission: its id, its folder's last name and its command; the
        // digest follows the class's order, so the same submissions in another order give another
        // digest.
        return one.id + '\t' + fs::path(one.folder).filename().string() + '\t' +
               program_text(one.command);
    });
    shard.class_digest = digest_of(who);
    const std::vector<std::size_t> positions = positions_held(shard);
    // The held submissions, moved out in class order; `positions[i]` stays the class position of
    // `held[i]`, set on each result below.
    std::vector<Submission> held(positions.size());
    std::transform(positions.begin(), positions.end(), held.begin(),
                   [&](std::size_t position) { return std::move(submissions[position]); });
    submissions = std::move(held);
    // Lives to the end of the function, so a folder of the checker's own stays while the built
    // programs run.
    const BuildsFolder builds(line.builds_folder, leftovers);
    std::optional<Rooms> rooms;
    if (options.sandbox.enabled) {
        rooms.emplace(leftovers);
    }
    const BuildSettings settings = build_settings(line, builds.path(), rooms ? &*rooms : nullptr);
    const auto started = std::chrono::steady_clock::now();
    // Read below with the same index as `submissions`, one entry a submission; an empty `program`
    // marks one that did not build.
    const std::vector<BuiltSubmission> built =
        build_all(submissions, settings, line.options.jobs, leftovers);
    const auto built_count = std::count_if(built.begin(), built.end(),
                                           [](const auto& one) { return !one.program.empty(); });
    // The time shown is that of the builds alone.
    std::cout << "Built " << built_count << " of " << submissions.size() << " submissions in "
              << seconds_text(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started))
              << ".\n\n"
              << std::flush;

    std::vector<ClassProgram> programs;
    // Only built submissions run, in the order of `built`, so `ran` below holds their results in
    // that order.
    for (const BuiltSubmission& one : built) {
        if (!one.program.empty()) {
            programs.push_back({one.program, one.shown, one.room, one.notice});
        }
    }
    // Without a room, every classmate's folder is hidden from each program, those of other
    // shards too.
    if (!rooms) {
        for (const Submission& submission : submissions) {
            if (!submission.folder.empty()) {
                options.sandbox.classmates.push_back({submission.folder});
            }
        }
    }
    // Filtered as `programs` is, so each name stands beside its program: the id alone where the
    // name is empty or the same as the id, else the id, a space and the name.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < submissions.size(); ++i) {
        if (!built[i].program.empty()) {
            const Submission& one = submissions[i];
            names.push_back(shown_name(
                one.name.empty() || one.name == one.id ? one.id : one.id + " " + one.name));
        }
    }
    // Told whether standard error is a terminal.
    ClassProgressLine progress(std::cerr, isatty(STDERR_FILENO) != 0, names, options,
                               line.point_rules);
    std::vector<ProgramResult> ran = run_class(programs, options, leftovers, progress.listener());
    // Cleared before anything more is written.
    progress.clear();
    std::vector<ProgramResult> results;
    // `next` walks `ran`, which skips the submissions that did not build; each of those gets a
    // result with no suite, carrying only its build error and notice.
    std::size_t next = 0;
    for (std::size_t i = 0; i < submissions.size(); ++i) {
        ProgramResult result;
        if (!built[i].program.empty()) {
            result = std::move(ran[next++]);
        } else {
            result.build_error = built[i].build_error;
            result.notice = built[i].notice;
        }
        result.id = submissions[i].id;
        result.name = submissions[i].name;
        result.language = built[i].language;
        result.sources = built[i].sources;
        // Adds the build's time to the run's, so a result's time is both; a submission that did
        // not build has only its build's.
        result.took += built[i].took;
        result.position = positions[i];
        results.push_back(std::move(result));
    }
    return results;
}

// The programs of a class given as command lines that the shard holds, checked.
std::vector<ProgramResult> check_programs(const std::vector<std::vector<std::string>>& programs,
                                          const CheckOptions& options,
                                          const std::vector<PointRule>& rules, ClassShard& shard,
                                          Leftovers& leftovers) {
    // As in check_submissions, the whole list's size and digest go in the shard before the held
    // positions are chosen.
    shard.class_size = programs.size();
    std::vector<std::string> who;
    std::transform(programs.begin(), programs.end(), std::back_inserter(who), program_text);
    shard.class_digest = digest_of(who);
    const std::vector<std::size_t> positions = positions_held(shard);
    // In a sandbox, each program in a room of its own: a copy of its folder, or of its files
    // where it shares the folder with a classmate.
    std::optional<Rooms> rooms;
    // The folders shown to every room: those allowed, and with the sandbox on each entry of PATH,
    // so that tools found there still run; an unset PATH adds none.
    std::vector<std::string> shown_anyway = options.sandbox.allowed;
    if (options.sandbox.enabled) {
        rooms.emplace(leftovers);
        const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): read only
        std::istringstream entries(path == nullptr ? "" : path);
        for (std::string entry; std::getline(entries, entry, ':');) {
            shown_anyway.push_back(entry);
        }
    }
    std::vector<ClassProgram> held;
    for (const std::size_t position : positions) {
        const std::vector<std::string>& words = programs[position];
        // Without a sandbox a program runs as given, shown as given, with no room and no notice.
        if (!rooms) {
            held.push_back({words, words, std::nullopt, {}});
            continue;
        }
        // Every other program of the whole class, not only of this shard, is a classmate whose
        // files this one's room leaves out.
        std::vector<std::vector<std::string>> classmates;
        for (std::size_t other = 0; other < programs.size(); ++other) {
            if (other != position) {
                classmates.push_back(programs[other]);
            }
        }
        CommandRoom room = room_for_command(words, classmates, shown_anyway, rooms->make());
        // The room's command runs, while the reports show the words as given.
        held.push_back({room.program, words, room.room, room_notice(room.copy)});
    }
    std::vector<std::string> names;
    std::transform(held.begin(), held.end(), std::back_inserter(names),
                   [](const ClassProgram& program) { return program_text(program.shown); });
    ClassProgressLine progress(std::cerr, isatty(STDERR_FILENO) != 0, names, options, rules);
    std::vector<ProgramResult> results = run_class(held, options, leftovers, progress.listener());
    progress.clear();
    // Results come back in the order of `held`, which follows `positions`.
    for (std::size_t i = 0; i < results.size(); ++i) {
        results[i].position = positions[i];
    }
    return results;
}

// What the teacher should know of how a submission was built: the files a room left out, the
// versions passed over, the archives unpacked; a line each.
void write_notices(const std::vector<ProgramResult>& results) {
    bool any = false;
    for (const ProgramResult& result : results) {
        if (result.notice.empty()) {
            continue;
        }
        // A submission is named by its id and name, a program given as a command by its words.
        const std::string who = !result.id.empty()
                                    ? shown_name(result.id) + " " + shown_name(result.name)
                                    : program_text(result.program);
        // The heading goes before the first notice only, and the blank line after the last only
        // where there was one.
        std::cout << (any ? "" : "About the submissions:\n") << "  " << who << ": "
                  << shown_name(result.notice) << '\n';
        any = true;
    }
    if (any) {
        std::cout << '\n' << std::flush;
    }
}

// "purrvale-check: checking 4 programs with 53 named checks and ...", and the sandbox.
void write_class_heading(const std::string& what, const CheckOptions& options) {
    // The random sessions count as 0 where they are not among the checks chosen.
    std::cout << "purrvale-check: " << what << " with " << named_count(options)
              << " named checks and "
              << (chosen(options, random_sessions_name) ? options.sessions : 0)
              << " random sessions each (seed " << options.seed << "), " << options.jobs
              << " at a time\n"
              << sandbox_text(options.sandbox) << "\n\n"
              << std::flush;
}

}  // namespace

int check_whole_class(const CommandLine& line, Leftovers& leftovers) {
    const CheckOptions& options = line.options;
    ClassShard shard = line.shard;
    // Empty for a whole class, else for example " (shard 2 of 3)".
    const std::string part = shard.count == 1 ? std::string()
                                              : " (shard " + std::to_string(shard.number) + " of " +
                                                    std::to_string(shard.count) + ")";
    std::vector<ProgramResult> results;
    std::optional<RosterFile> roster;
    // Taken before reading, building and checking, so the time the outputs receive covers all of
    // them.
    const auto started = std::chrono::steady_clock::now();
    try {
        if (line.from_submissions()) {
            write_class_heading("building and checking a class" + part, options);
            if (!line.roster.empty()) {
                roster = read_roster(line.roster, line.assignment);
            }
            results = check_submissions(line, roster ? &*roster : nullptr, shard, leftovers);
        } else {
            const auto programs = class_programs(line);
            // Why it failed has already been written.
            if (!programs) {
                return could_not_run;
            }
            // Every line may have been blank, and was dropped.
            if (programs->empty()) {
                std::cerr << "purrvale-check: no programs to check\n";
                return could_not_run;
            }
            write_class_heading("checking " + std::to_string(programs->size()) + " programs" + part,
                                options);
            results = check_programs(*programs, options, line.point_rules, shard, leftovers);
        }
    } catch (const SandboxUnavailable& error) {
        std::cerr << sandbox_unavailable(error) << '\n';
        return could_not_run;
    } catch (const std::runtime_error& error) {
        std::cerr << "purrvale-check: " << error.what() << '\n';
        return could_not_run;
    }
    write_notices(results);
    // A submission that never ran misses what the others could earn: the checks chosen.
    for (ProgramResult& result : results) {
        // A result with a suite is scored by its checks; one without, which never ran, gets what
        // points_missed gives for the checks chosen.
        result.points = result.suite ? points_of(*result.suite, line.point_rules, options.tolerate)
                                     : points_missed(options, line.point_rules);
    }
    return write_class_outputs(line, results, options, shard, started, roster ? &*roster : nullptr);
}

}  // namespace purrvale::check
