/*
 * Reads the checker's command line with CLI11 into a CommandLine, and also the shorter command
 * line of merge. read_command_line first declares every option and parses. It then turns the raw
 * texts into typed settings: tolerances, shard, seed, details, time limits, build and run words,
 * and point rules. Last, it refuses combinations that would do nothing (unused_option) and --only
 * patterns that match no check. Each failure prints one line on standard error and returns
 * could_not_run; a nullopt return means the check goes on.
 */
#include "checker/modes/command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <thread>

#include "checker/judging/difference_kinds.hpp"
#include "checker/modes/exit_status.hpp"
#include "checker/modes/output_files.hpp"
#include "checker/util/command_words.hpp"
#include "checker/util/usable_cores.hpp"

namespace purrvale::check {
namespace {

// An option that would do nothing in the mode given is refused, so that no one waits for a file
// that never comes.
std::optional<std::string> unused_option(const CommandLine& line) {
    // Each output file carries a refusal for the mode it cannot serve, one with a class and one
    // without. A refusal applies only when that file's option was given a path.
    for (const OutputFile& output : output_files()) {
        const char* refusal = line.whole_class() ? output.with_a_class : output.without_a_class;
        if (refusal != nullptr && !output_path(line.outputs, output.option).empty()) {
            return refusal;
        }
    }
    if (line.class_folder.empty() && !line.id_pattern.empty()) {
        return "--id-pattern finds ids in the folders of --class, and needs it";
    }
    if (line.roster.empty() && !line.assignment.empty()) {
        return "--assignment names a column of a Canvas --roster, and needs one";
    }
    // scale stays 0 when not given, since the option accepts only positive numbers, so 0 means
    // unset.
    if (!line.whole_class() && line.scale != 0) {
        return "--scale scales a class's grade book, and needs a class";
    }
    if (!line.submission.empty() && output_path(line.outputs, "--gradescope").empty()) {
        return "--submission builds the autograder's submission, and needs --gradescope";
    }
    // The submission is itself the program to check, so a class or a program after -- would give
    // two things to check.
    if (!line.submission.empty() && (line.whole_class() || !line.options.program.empty())) {
        return "--submission is the one program to check: no class, and no program after --";
    }
    // from_submissions covers only --class and --roster; --each and --each-from bring ready
    // command lines that are never built.
    if (!line.from_submissions() && line.submission.empty() &&
        (!line.build.empty() || !line.run.empty())) {
        return "--build and --run build the submissions of --class, --roster or --submission, "
               "and need one";
    }
    if (!line.build.empty() && line.run.empty()) {
        return "--build needs --run, to say how the built program runs";
    }
    if (!line.from_submissions() && line.submission.empty() && !line.builds_folder.empty()) {
        return "--builds holds the builds of --class or --roster, and needs one";
    }
    if (line.from_submissions() && (line.each || !line.each_from.empty())) {
        return "a class comes from --class or --roster, or from --each or --each-from, not both";
    }
    if (line.whole_class() && !line.keep_directory.empty()) {
        return "--keep is for one program; with a class, --json holds every failing session";
    }
    // Only a count above 1 means sharding, so "1/1" is taken as an ordinary whole run.
    if (line.shard.count > 1 && !line.whole_class()) {
        return "--shard checks a part of a class, and needs --class, --roster, --each or "
               "--each-from";
    }
    // A shard's results reach merge only through its --json file, so a shard without one would
    // check its students for nothing.
    if (line.shard.count > 1 && output_path(line.outputs, "--json").empty()) {
        return "--shard writes its part of the class with --json FILE, for merge to take";
    }
    if (line.whole_class() && !line.inputs_directory.empty()) {
        return "--save-inputs is for one program: the inputs are the same for every program of a "
               "class, so save them with a run of one";
    }
    // The checks run in order and only the first problem found is reported.
    return std::nullopt;
}

// "trailing-blanks=0.9": a kind of difference and the fraction of its points a check keeps.
std::optional<Tolerance> tolerance_of(const std::string& text) {
    // Text without '=' is not a tolerance, so "trailing-blanks" alone gives nullopt.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    Tolerance tolerance{text.substr(0, equals), 0};
    const auto& kinds = difference_kinds();
    // The kind must equal one of difference_kinds' option names exactly.
    if (std::none_of(kinds.begin(), kinds.end(),
                     [&](const DifferenceKind& kind) { return tolerance.kind == kind.option; })) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        tolerance.fraction = std::stod(text.substr(equals + 1), &used);
        // Trace "trailing-blanks=0.9": equals is at 15 and the size is 19, so stod must use all 3
        // remaining characters. Trailing text such as "0.9x" leaves used short and is refused.
        // !(fraction >= 0) also refuses NaN, which fails every comparison.
        if (used != text.size() - equals - 1 || !(tolerance.fraction >= 0) ||
            tolerance.fraction > 1) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return tolerance;
}

// A pattern of --only that no check's name matches is a typing mistake.
std::optional<std::string> unmatched_pattern(const CheckOptions& options) {
    // The random sessions count as a name too, so --only 'random sessions' is accepted.
    std::vector<std::string> names = named_check_names(options);
    names.emplace_back(random_sessions_name);
    for (const std::string& pattern : options.only) {
        // Each pattern is tried alone, on a copy whose only list holds just that pattern. A
        // pattern that matches nothing is therefore caught even when the others match.
        CheckOptions alone = options;
        alone.only = {pattern};
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return chosen(alone, name); })) {
            return "--only '" + pattern +
                   "' matches no check: give a check's name as the report lists it, a pattern "
                   "with * and ? such as 'on a terminal: *', or '" +
                   random_sessions_name + "'";
        }
    }
    return std::nullopt;
}

// "K/N": the K-th of N shards.
std::optional<ClassShard> shard_of(const std::string& text) {
    const std::size_t slash = text.find('/');
    // A part that is empty, longer than six digits or not all digits reads as 0, which the check
    // below refuses. Six digits keep stoul far inside its range.
    const auto number_at = [&](std::size_t from, std::size_t to) -> std::size_t {
        const std::string digits = text.substr(from, to - from);
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return 0;
        }
        return std::stoul(digits);
    };
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    ClassShard shard;
    shard.number = number_at(0, slash);
    shard.count = number_at(slash + 1, text.size());
    // "2/4" gives number 2 of count 4. "0/4", "5/4", "4/" and "/4" are refused, as is "1/4/2",
    // whose count "4/2" is not all digits.
    if (shard.number == 0 || shard.count == 0 || shard.number > shard.count) {
        return std::nullopt;
    }
    return shard;
}

}  // namespace

std::optional<int> read_merge_line(int argc, char** argv, CommandLine& line) {
    CLI::App app{
        "Makes a class's table and files from the --json files of its shards (each written with "
        "--shard K/N), as one run of the whole class would have made them.",
        "purrvale-check merge"};
    // Every shard file must be given and must exist before parsing succeeds.
    app.add_option("files", line.merge_files, "The shards' --json files, one of each shard")
        ->required()
        ->check(CLI::ExistingFile);
    // Merge offers only the output files that have merge help; the others are not options of merge
    // at all.
    for (const OutputFile& output : output_files()) {
        if (output.merge_help != nullptr) {
            app.add_option(output.option, line.outputs[output.option], output.merge_help);
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help, the version or the error and returns a code. A code of 0 ends
        // the run with all_agree; any other ends it with could_not_run.
        return app.exit(error) == 0 ? all_agree : could_not_run;
    }
    return std::nullopt;
}

std::optional<int> read_command_line(int argc, char** argv, CommandLine& line) {
    CLI::App app{
        "Runs PROGRAM as the Purrvale Online shop, session by session, and reports every session "
        "whose output, exit status or standard error differs from the shop's. First a list of "
        "named checks, then random sessions; a failing random session is shrunk to a smallest "
        "one. Exit status: 0 when all agree, 1 when any differs, 2 when the check could not run.",
        "purrvale-check"};
    CheckOptions& options = line.options;
    // The default is set before parsing, so --jobs overrides it; the help text names this default,
    // since nothing captures it.
    options.jobs = usable_cores();
    // An optional tells an unset seed apart from any given value, including 0.
    std::optional<std::uint64_t> seed;
    std::string details = "auto";
    double timeout_seconds = 2.0;
    app.set_version_flag("--version", "purrvale-check " PURRVALE_VERSION, "Print the version");
    app.add_option("--sessions", options.sessions, "How many random sessions to run")
        ->capture_default_str();
    app.add_option("--seed", seed, "Seed of the random sessions (default: a random one, printed)");
    app.add_option("--details", details,
                   "Payment details expected: on, off, or auto (on when the output begins with "
                   "the notice line)")
        ->check(CLI::IsMember({"on", "off", "auto"}))
        ->capture_default_str();
    app.add_option("--timeout", timeout_seconds,
                   "Seconds each run may take after its input has ended")
        ->check(CLI::Range(0.001, 3600.0))
        ->capture_default_str();
    // The start limit is shown and read in seconds, from the default in options, and turned back
    // into milliseconds after parsing.
    double start_seconds = std::chrono::duration<double>(options.limits.start_limit).count();
    app.add_option("--start-limit", start_seconds,
                   "Seconds of processor time each run may use before it reads its input (an "
                   "interpreter's or a virtual machine's start), which the timeout does not count")
        ->check(CLI::Range(0.001, 3600.0))
        ->capture_default_str();
    app.add_option("--jobs", options.jobs,
                   "Sessions run at the same time (default: the processors the checker may use)")
        ->check(CLI::Range(1U, 1024U));
    // Each --only takes exactly one value, so repeating the option builds the list and a following
    // argument is not swallowed.
    app.add_option("--only", options.only,
                   "Run only the checks of this name, or whose names match this pattern (* and "
                   "?); 'random sessions' for those; may be given again")
        ->allow_extra_args(false);
    // Each output option is bound to line.outputs under its own name, so an option not given
    // leaves an empty path there.
    for (const OutputFile& output : output_files()) {
        app.add_option(output.option, line.outputs[output.option], output.help);
    }
    app.add_option("--keep", line.keep_directory,
                   "Write each failing session's input, expected and actual output to this folder");
    app.add_option("--save-inputs", line.inputs_directory,
                   "Write every session's input to this folder");
    app.add_flag("--all-sessions", options.all_sessions,
                 "Run every random session, even once " + std::to_string(timeouts_to_stop) +
                     " have timed out (by default the rest are not run then)");
    bool no_terminal = false;
    app.add_flag("--no-terminal", no_terminal,
                 "Leave out the checks that run the program on a terminal");
    std::string sandbox = "on";
    app.add_option("--sandbox", sandbox,
                   "on: every run in a sandbox of its own (Linux; see the README); none: programs "
                   "run with your own rights")
        ->check(CLI::IsMember({"on", "none"}))
        ->capture_default_str();
    // From 16 MiB up to 2^20 MiB.
    app.add_option("--memory", options.sandbox.memory_mib, "MiB of memory each run may use")
        ->check(CLI::Range(std::size_t{16}, std::size_t{1} << 20U))
        ->capture_default_str();
    app.add_option("--processes", options.sandbox.processes,
                   "Processes (threads counted) each run may have at a time")
        ->check(CLI::Range(1U, 4096U))
        ->capture_default_str();
    app.add_option("--allow", options.sandbox.allowed,
                   "Let the programs see this folder too, read-only; may be given again")
        ->check(CLI::ExistingDirectory)
        ->allow_extra_args(false);
    app.add_option(
           "--env", options.sandbox.passed_variables,
           "Pass this variable of yours to the program too (besides PATH and TERM; programs run "
           "with LANG=C.UTF-8 unless LANG is passed); "
           "may be given again")
        ->allow_extra_args(false);
    // The flag is kept so that --each-from can exclude it, making the two together a parse error.
    auto* each_flag = app.add_flag(
        "--each", line.each,
        "Check a whole class: every argument after -- is one program's command line, in quotes "
        "where it has blanks ('python3 carol/shop.py')");
    app.add_option("--each-from", line.each_from,
                   "Check a whole class: the programs' command lines from this file, one a line")
        ->excludes(each_flag);
    app.add_option("--class", line.class_folder,
                   "Check a whole class from a folder with one folder per student, as course "
                   "platforms download them; each is built from its sources")
        ->check(CLI::ExistingDirectory);
    app.add_option("--id-pattern", line.id_pattern,
                   "With --class: a regular expression that finds the student's id in the folder's "
                   "name (its first group, where it has one)");
    app.add_option("--roster", line.roster,
                   "A CSV of the class with the columns id, name, and folder or command (and a "
                   "student's own build and run), or Moodle's grading worksheet, or Canvas's "
                   "gradebook export: names the students of --class, or is the class; --grades "
                   "then writes it back, graded")
        ->check(CLI::ExistingFile);
    app.add_option("--assignment", line.assignment,
                   "With a Canvas roster: the assignment whose column takes the grades, where it "
                   "has more than one");
    std::string unlisted = "skip";
    app.add_option("--unlisted", unlisted,
                   "With --class and --roster: what becomes of a folder no row names, and of a "
                   "row with no folder: skip them (they are listed), grade them (nothing handed "
                   "in gets 0), or stop with an error")
        ->check(CLI::IsMember({"skip", "grade", "error"}))
        ->capture_default_str();
    app.add_option("--scale", line.scale,
                   "With a class: the grade book's maximum, every student's points scaled to it "
                   "(by default a platform roster's maximum, else the points' own)")
        ->check(CLI::PositiveNumber);
    app.add_option("--submission", line.submission,
                   "With --gradescope: build the one submission in this folder as a class's are, "
                   "check it, and write the results file whatever happens")
        ->check(CLI::ExistingDirectory);
    std::vector<std::string> hidden;
    app.add_option("--hidden", hidden,
                   "With --gradescope: the checks (names, or * and ? patterns) that students see "
                   "only once the grades are published; may be given again (by default the "
                   "random sessions)");
    std::vector<std::string> tolerated;
    std::string kinds;
    // The kinds are joined as "a, b, c" for both the help text and the error message of
    // --tolerate.
    for (const DifferenceKind& kind : difference_kinds()) {
        kinds += (kinds.empty() ? "" : ", ") + std::string(kind.option);
    }
    app.add_option("--tolerate", tolerated,
                   "KIND=FRACTION: a check whose differences are all of the kinds named earns that "
                   "fraction of its points (the smallest, of several); KIND is one of " +
                       kinds + "; may be given again (by default every check is exact)");
    std::string build_command;
    std::string run_command;
    app.add_option("--build", build_command,
                   "With a class: how a submission is built, {dir} for its folder and {build} for "
                   "its build folder ('make -C {dir} BUILD={build}')");
    app.add_option("--run", run_command,
                   "With a class: how a submission runs, as --build ('{build}/shop')");
    app.add_option("--builds", line.builds_folder,
                   "With a class: keep the builds in this folder (by default in one of their "
                   "own, removed at the end)");
    app.add_option("--build-limit", line.build_seconds,
                   "Seconds of processor time each build may use")
        ->check(CLI::Range(1.0, 3600.0))
        ->capture_default_str();
    std::string points_path;
    app.add_option("--points", points_path,
                   "Points of the checks, a line each: NAME OR PATTERN,POINTS (each named check "
                   "is worth 1 and the random sessions together 10)")
        ->check(CLI::ExistingFile);
    std::string shard;
    app.add_option("--shard", shard,
                   "With a class: check only its K-th of N parts, every N-th submission, and "
                   "write them with --json for 'purrvale-check merge' (needs --seed)");
    app.add_option("program", options.program, "PROGRAM [ARGS...], after --");
    app.footer(
        "purrvale-check merge FILE... [--html, --csv, --grades, --reports, --json, --junit]: "
        "makes a class's files from its shards' --json files; see purrvale-check merge --help.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? all_agree : could_not_run;
    }

    // hidden starts empty, so the default of the random sessions in CommandLine is replaced only
    // when --hidden is given.
    if (!hidden.empty()) {
        line.hidden = hidden;
    }
    // Every --tolerate is parsed in turn, and the first bad one ends the run.
    for (const std::string& one : tolerated) {
        const std::optional<Tolerance> tolerance = tolerance_of(one);
        if (!tolerance) {
            std::cerr << "purrvale-check: --tolerate " << one
                      << " is not KIND=FRACTION, KIND one of " << kinds
                      << " and FRACTION from 0 to 1\n";
            return could_not_run;
        }
        options.tolerate.push_back(*tolerance);
    }
    // Each of these gives something to check. --each alone, with no program after --, is refused
    // here.
    if (options.program.empty() && line.each_from.empty() && line.class_folder.empty() &&
        line.roster.empty() && line.submission.empty()) {
        std::cerr << "purrvale-check: a program to check is required, after --\n";
        return could_not_run;
    }
    if (!shard.empty()) {
        const std::optional<ClassShard> part = shard_of(shard);
        if (!part) {
            std::cerr << "purrvale-check: --shard " << shard
                      << " is not K/N, the K-th of N shards (1/4 to 4/4)\n";
            return could_not_run;
        }
        // Shards must run the class's same random sessions, and only a shared seed makes them the
        // same.
        if (!seed) {
            std::cerr << "purrvale-check: --shard needs --seed, so that every shard runs the "
                         "class's same sessions\n";
            return could_not_run;
        }
        line.shard = *part;
    }
    // Without --seed, two draws are combined: the first is scaled by 2^32 and the second is added
    // below it.
    options.seed = seed ? *seed : std::random_device{}() * 0x100000000ULL + std::random_device{}();
    options.details = details == "on"    ? DetailsMode::on
                      : details == "off" ? DetailsMode::off
                                         : DetailsMode::detect;
    // Seconds become whole milliseconds, truncated: 2.0 gives 2000 ms, and 0.0015 gives 1 ms.
    options.limits.timeout = std::chrono::milliseconds(static_cast<long>(timeout_seconds * 1000));
    options.limits.start_limit = std::chrono::milliseconds(static_cast<long>(start_seconds * 1000));
    line.unlisted = unlisted == "grade"   ? Unlisted::grade
                    : unlisted == "error" ? Unlisted::error
                                          : Unlisted::skip;
    // Whole outputs are kept only when --keep gives a folder to write them to.
    options.whole_outputs = !line.keep_directory.empty();
    options.sandbox.enabled = sandbox == "on";
    options.terminal = !no_terminal;
    // command_words and read_point_rules may throw; the exception's message is printed as the
    // reason.
    try {
        line.build =
            build_command.empty() ? std::vector<std::string>{} : command_words(build_command);
        line.run = run_command.empty() ? std::vector<std::string>{} : command_words(run_command);
        line.point_rules =
            points_path.empty() ? std::vector<PointRule>{} : read_point_rules(points_path);
    } catch (const std::exception& error) {
        std::cerr << "purrvale-check: " << error.what() << '\n';
        return could_not_run;
    }
    // Combinations are checked only once every value is read, because unused_option looks at the
    // finished line, including its build and run words.
    if (const auto unused = unused_option(line)) {
        std::cerr << "purrvale-check: " << *unused << '\n';
        return could_not_run;
    }
    // Done last, so that named_check_names is given the finished options.
    if (const auto unmatched = unmatched_pattern(options)) {
        std::cerr << "purrvale-check: " << *unmatched << '\n';
        return could_not_run;
    }
    return std::nullopt;
}

}  // namespace purrvale::check
