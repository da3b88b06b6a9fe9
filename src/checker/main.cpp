// purrvale-check: runs another program as the shop, session by session, and reports where its
// output, exit status or standard error differ from the shop's.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "checker/check_suite.hpp"
#include "checker/class_check.hpp"
#include "checker/command_words.hpp"
#include "checker/reports/class_table.hpp"
#include "checker/reports/html_report.hpp"
#include "checker/reports/json_report.hpp"
#include "checker/reports/junit_report.hpp"
#include "checker/reports/kept_files.hpp"
#include "checker/reports/text_report.hpp"
#include "checker/running/program_locale.hpp"
#include "checker/sessions/named_checks.hpp"

namespace {

using purrvale::check::CheckOptions;
using purrvale::check::DetailsMode;

constexpr int all_agree = 0;
constexpr int some_differ = 1;
constexpr int could_not_run = 2;

// Interrupted, the checker stops every program it has running before it ends. The signals are
// taken by one thread of their own, so no other thread is ever interrupted.
void stop_programs_on_interrupt(purrvale::check::RunningGroups& groups) {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&interrupts, signal);
    }
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    std::thread([interrupts, &groups] {
        int signal = 0;
        sigwait(&interrupts, &signal);
        groups.stop_all();
        std::_Exit(128 + signal);
    }).detach();
}

// One line: why there is no sandbox, how to allow one, and how to go without.
std::string sandbox_unavailable(const std::string& why) {
    return "purrvale-check: cannot make a sandbox (" + why +
           "). It needs Linux with unprivileged user namespaces allowed: as root, "
           "sysctl -w kernel.unprivileged_userns_clone=1 on Debian, "
           "sysctl -w kernel.apparmor_restrict_unprivileged_userns=0 on Ubuntu 24.04 and later, "
           "and sysctl -w user.max_user_namespaces=10000 where that is 0. "
           "Or give --sandbox none to run the programs with your own rights.";
}

// Processor time this process used itself, not counting the programs it ran.
std::chrono::milliseconds own_processor_time() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto in_ms = [](const timeval& t) {
        return std::chrono::milliseconds(t.tv_sec * 1000 + t.tv_usec / 1000);
    };
    return in_ms(usage.ru_utime) + in_ms(usage.ru_stime);
}

class ProgressLine {
public:
    explicit ProgressLine(bool shown) : shown_(shown) {}

    void update(std::size_t done, std::size_t total) {
        if (!shown_) {
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        std::cerr << "\rchecked " << done << " of " << total << std::flush;
    }

    void clear() const {
        if (shown_) {
            std::cerr << "\r\033[K" << std::flush;
        }
    }

private:
    bool shown_;
    std::mutex mutex_;
};

std::size_t named_count(const purrvale::check::CheckOptions& options) {
    return purrvale::check::named_checks().size() + purrvale::check::input_end_checks().size() +
           purrvale::check::watch_checks().size() +
           (options.terminal ? purrvale::check::terminal_checks().size() : 0) +
           (purrvale::check::decimal_comma_locale() ? 1 : 0);
}

// Every program of a class through the same checks: a table, and the files for tools.
int check_class(const CheckOptions& options, const std::string& each_from,
                purrvale::check::RunningGroups& groups, const std::string& json_path,
                const std::string& junit_path, const std::string& csv_path,
                const std::string& html_path) {
    std::vector<std::vector<std::string>> programs;
    std::vector<std::string> commands = options.program;
    if (!each_from.empty()) {
        std::ifstream list(each_from);
        if (!list) {
            std::cerr << "purrvale-check: cannot read " << each_from << '\n';
            return could_not_run;
        }
        commands.clear();
        for (std::string line; std::getline(list, line);) {
            commands.push_back(line);
        }
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
        try {
            programs.push_back(purrvale::check::command_words(commands[i]));
        } catch (const purrvale::check::CommandLineError& error) {
            std::cerr << "purrvale-check: cannot split "
                      << (each_from.empty() ? "command " : each_from + ", line ") << i + 1 << ": "
                      << error.what() << '\n';
            return could_not_run;
        }
    }
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [](const auto& words) { return words.empty(); }),
                   programs.end());
    if (programs.empty()) {
        std::cerr << "purrvale-check: no programs to check\n";
        return could_not_run;
    }
    std::cout << "purrvale-check: checking " << programs.size() << " programs with "
              << named_count(options) << " named checks and " << options.sessions
              << " random sessions each (seed " << options.seed << "), " << options.jobs
              << " at a time\n"
              << purrvale::check::sandbox_text(options.sandbox) << "\n\n"
              << std::flush;
    const auto started = std::chrono::steady_clock::now();
    std::vector<purrvale::check::ProgramResult> results;
    try {
        results = purrvale::check::run_class(programs, options, groups);
    } catch (const purrvale::check::SandboxUnavailable& error) {
        std::cerr << sandbox_unavailable(error.what()) << '\n';
        return could_not_run;
    }
    purrvale::check::write_class_table(std::cout, results, options);
    purrvale::check::write_timing(std::cout,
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
    write(json_path,
          json_path.empty() || purrvale::check::write_class_json(json_path, results, options));
    write(junit_path,
          junit_path.empty() || purrvale::check::write_class_junit(junit_path, results, options));
    write(csv_path, csv_path.empty() || purrvale::check::write_class_csv(csv_path, results));
    write(html_path,
          html_path.empty() || purrvale::check::write_class_html(html_path, results, options));
    if (!written) {
        return could_not_run;
    }
    const bool all = std::all_of(results.begin(), results.end(), [](const auto& result) {
        return result.suite && result.suite->all_agree();
    });
    return all ? all_agree : some_differ;
}

// The suite's shrunk session alone: the other failures were kept as they were judged.
purrvale::check::SuiteResult shrunk_only(const purrvale::check::SuiteResult& suite) {
    purrvale::check::SuiteResult shrunk;
    shrunk.shrunk = suite.shrunk;
    return shrunk;
}

int check_program(int argc, char** argv) {
    CLI::App app{
        "Runs PROGRAM as the Purrvale Online shop, session by session, and reports every session "
        "whose output, exit status or standard error differs from the shop's. First a list of "
        "named checks, then random sessions; a failing random session is shrunk to a smallest "
        "one. Exit status: 0 when all agree, 1 when any differs, 2 when the check could not run.",
        "purrvale-check"};
    CheckOptions options;
    options.jobs = std::max(1U, std::thread::hardware_concurrency());
    std::optional<std::uint64_t> seed;
    std::string details = "auto";
    double timeout_seconds = 2.0;
    std::string json_path;
    std::string keep_directory;
    std::string inputs_directory;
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
    app.add_option("--jobs", options.jobs, "Sessions run at the same time (default: the cores)")
        ->check(CLI::Range(1U, 1024U));
    app.add_option("--json", json_path, "Write every check as JSON to this file");
    std::string junit_path;
    app.add_option("--junit", junit_path, "Write every check as JUnit XML to this file");
    std::string html_path;
    app.add_option("--html", html_path,
                   "Write a page to look at in a browser: the checks, and each failure with the "
                   "expected and actual output side by side");
    app.add_option("--keep", keep_directory,
                   "Write each failing session's input, expected and actual output to this folder");
    app.add_option("--save-inputs", inputs_directory, "Write every session's input to this folder");
    app.add_flag("--all-sessions", options.all_sessions,
                 "Run every random session, even once " +
                     std::to_string(purrvale::check::timeouts_to_stop) +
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
    bool each = false;
    std::string each_from;
    std::string csv_path;
    auto* each_flag = app.add_flag(
        "--each", each,
        "Check a whole class: every argument after -- is one program's command line, in quotes "
        "where it has blanks ('python3 carol/shop.py')");
    app.add_option("--each-from", each_from,
                   "Check a whole class: the programs' command lines from this file, one a line")
        ->excludes(each_flag);
    app.add_option("--csv", csv_path, "With --each or --each-from: write the class table as CSV");
    app.add_option("program", options.program, "PROGRAM [ARGS...], after --");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? all_agree : could_not_run;
    }

    if (options.program.empty() && each_from.empty()) {
        std::cerr << "purrvale-check: a program to check is required, after --\n";
        return could_not_run;
    }
    options.seed = seed ? *seed : std::random_device{}() * 0x100000000ULL + std::random_device{}();
    options.details = details == "on"    ? DetailsMode::on
                      : details == "off" ? DetailsMode::off
                                         : DetailsMode::detect;
    options.limits.timeout = std::chrono::milliseconds(static_cast<long>(timeout_seconds * 1000));
    options.sandbox.enabled = sandbox == "on";
    options.terminal = !no_terminal;

    purrvale::check::RunningGroups groups;
    stop_programs_on_interrupt(groups);
    if (options.sandbox.enabled) {
        try {
            purrvale::check::make_sandbox(options.sandbox);
        } catch (const purrvale::check::SandboxUnavailable& error) {
            std::cerr << sandbox_unavailable(error.what()) << '\n';
            return could_not_run;
        }
    }

    if (each || !each_from.empty()) {
        return check_class(options, each_from, groups, json_path, junit_path, csv_path, html_path);
    }

    const bool on_terminal = isatty(STDOUT_FILENO) != 0;
    const char* no_colour = std::getenv("NO_COLOR");  // NOLINT(concurrency-mt-unsafe)
    const purrvale::check::ReportStyle style{on_terminal && no_colour == nullptr};
    purrvale::check::write_heading(std::cout, options, named_count(options));
    std::cout << std::flush;

    // Failures are kept whole as they are judged: the report keeps only what it shows.
    std::atomic<bool> kept{true};
    if (!keep_directory.empty()) {
        options.on_judged = [&](const purrvale::check::CheckResult& result) {
            if (!purrvale::check::keep_failure(keep_directory, result)) {
                kept = false;
            }
        };
    }
    ProgressLine progress(isatty(STDERR_FILENO) != 0);
    const auto started = std::chrono::steady_clock::now();
    purrvale::check::SuiteResult suite;
    try {
        suite = purrvale::check::run_suite(
            options, groups,
            [&](std::size_t done, std::size_t total) { progress.update(done, total); });
    } catch (const purrvale::check::StartError& error) {
        progress.clear();
        std::cerr << "purrvale-check: cannot run "
                  << purrvale::check::program_text({options.program.front()}) << ": "
                  << error.what() << '\n';
        return could_not_run;
    } catch (const purrvale::check::SandboxUnavailable& error) {
        progress.clear();
        std::cerr << sandbox_unavailable(error.what()) << '\n';
        return could_not_run;
    }
    progress.clear();
    purrvale::check::write_report(std::cout, suite, options, style);
    purrvale::check::write_timing(std::cout,
                                  std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started),
                                  own_processor_time());

    bool written = true;
    if (!json_path.empty() && !purrvale::check::write_json_report(json_path, suite, options)) {
        std::cerr << "purrvale-check: cannot write " << json_path << '\n';
        written = false;
    }
    if (!junit_path.empty() && !purrvale::check::write_junit_report(junit_path, suite, options)) {
        std::cerr << "purrvale-check: cannot write " << junit_path << '\n';
        written = false;
    }
    if (!html_path.empty() && !purrvale::check::write_html_report(html_path, suite, options)) {
        std::cerr << "purrvale-check: cannot write " << html_path << '\n';
        written = false;
    }
    if (!keep_directory.empty() &&
        (!kept || !purrvale::check::keep_failures(keep_directory, shrunk_only(suite)))) {
        std::cerr << "purrvale-check: cannot write into " << keep_directory << '\n';
        written = false;
    }
    if (!inputs_directory.empty() && !purrvale::check::save_inputs(inputs_directory, suite)) {
        std::cerr << "purrvale-check: cannot write into " << inputs_directory << '\n';
        written = false;
    }
    if (!written) {
        return could_not_run;
    }
    return suite.all_agree() ? all_agree : some_differ;
}
}  // namespace

int main(int argc, char** argv) {
    try {
        return check_program(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "purrvale-check: " << error.what() << '\n';
        return could_not_run;
    }
}
