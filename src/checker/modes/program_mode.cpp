/*
 * Runs every check on one program and writes the results to the terminal and to files. It writes a
 * heading, then installs an on_judged callback: each failing non-random check is written as soon
 * as it is judged, and under --keep every judged check is handed to keep_failure. Meanwhile
 * ProgressLine shows "checked N of M" on standard error when that is a terminal, and its mutex
 * keeps progress updates and failure writes from interleaving. After the suite it writes the
 * report and timing, the requested files, the shrunk session under --keep, and the inputs. A
 * program that cannot start, a missing sandbox, or any file that cannot be written gives
 * could_not_run; otherwise the result is all_agree or some_differ.
 */
#include "checker/modes/program_mode.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "checker/modes/exit_status.hpp"
#include "checker/modes/output_files.hpp"
#include "checker/modes/run_facts.hpp"
#include "checker/modes/submission_mode.hpp"
#include "checker/outputs/kept_files.hpp"
#include "checker/outputs/text_report.hpp"

namespace purrvale::check {
namespace {

// A single line on standard error, rewritten in place. It is shown only when the constructor is
// given true.
class ProgressLine {
public:
    explicit ProgressLine(bool shown) : shown_(shown) {}

    void update(std::size_t done, std::size_t total) {
        if (!shown_) {
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        // The carriage return goes back to the start of the line, so "checked 4 of 10" overwrites
        // "checked 3 of 10".
        std::cerr << "\rchecked " << done << " of " << total << std::flush;
    }

    // Writes `text` where the progress line was; the line comes back with the next update.
    template <typename Write>
    void instead(const Write& write) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (shown_) {
            // A carriage return followed by the ANSI erase-to-end-of-line sequence blanks the
            // count, so the text written next starts on a clean line.
            std::cerr << "\r\033[K" << std::flush;
        }
        // write runs under the lock even when no line is shown, so writes from different callers
        // are still serialized.
        write();
    }

    void clear() {
        instead([] {});
    }

private:
    bool shown_;
    std::mutex mutex_;
};

// The suite's shrunk session alone: the other failures were kept as they were judged.
SuiteResult shrunk_only(const SuiteResult& suite) {
    // Only the shrunk session is copied into a fresh result, for keep_failures. The other failures
    // were already kept one by one in on_judged.
    SuiteResult shrunk;
    shrunk.shrunk = suite.shrunk;
    return shrunk;
}

}  // namespace

int check_one_program(CommandLine line, Leftovers& leftovers) {
    CheckOptions& options = line.options;
    const bool on_terminal = isatty(STDOUT_FILENO) != 0;
    const char* no_colour = std::getenv("NO_COLOR");  // NOLINT(concurrency-mt-unsafe)
    // Colour is used only when standard output is a terminal and NO_COLOR is unset.
    ReportStyle style{on_terminal && no_colour == nullptr, true};
    // The heading is written from a copy whose session count is zero unless the random sessions
    // check was chosen.
    CheckOptions heading = options;
    if (!chosen(options, random_sessions_name)) {
        heading.sessions = 0;
    }
    write_heading(std::cout, heading, named_count(options));
    // Flushed so the heading appears before anything the run writes.
    std::cout << std::flush;

    // Each failing named check is written as it is judged, and kept whole for --keep.
    ProgressLine progress(isatty(STDERR_FILENO) != 0);
    // This is atomic because the on_judged callback sets it. It becomes false if keeping any
    // single check fails.
    std::atomic<bool> kept{true};
    options.on_judged = [&](const CheckResult& result) {
        if (!result.judgement.agrees && result.kind != CheckKind::random) {
            progress.instead([&] { write_failure_at_once(std::cout, result, options, style); });
        }
        // keep_failure is called for every judged check while --keep is set. A false return is
        // reported only after the run, through the write lambda below.
        if (!line.keep_directory.empty() && !keep_failure(line.keep_directory, result)) {
            kept = false;
        }
    };
    const auto started = std::chrono::steady_clock::now();
    SuiteResult suite;
    try {
        suite = run_suite(options, leftovers, [&](std::size_t done, std::size_t total) {
            progress.update(done, total);
        });
    } catch (const StartError& error) {
        // The progress line is cleared first so the error does not run on after the count. The
        // autograder's file is still written, with the reason.
        progress.clear();
        std::cerr << "purrvale-check: cannot run " << program_text({options.program.front()})
                  << ": " << error.what() << '\n';
        write_autograder_unrun(line, std::string("It cannot be started: ") + error.what());
        return could_not_run;
    } catch (const SandboxUnavailable& error) {
        progress.clear();
        std::cerr << sandbox_unavailable(error) << '\n';
        write_autograder_unrun(line, "The checker could not run it: " + sandbox_unavailable(error));
        return could_not_run;
    }
    progress.clear();
    write_report(std::cout, suite, options, style);
    write_timing(std::cout,
                 std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started),
                 own_processor_time());

    AutograderView autograder;
    autograder.hidden = line.hidden;
    // This time is taken after the report and timing are written, so it covers writing them too.
    autograder.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    bool written =
        write_program_files(line.outputs, {suite, options, line.point_rules, autograder});
    // An empty path means the item was not asked for. A failure prints the path and marks the
    // whole run as not written.
    const auto write = [&](const std::string& path, bool done) {
        if (!path.empty() && !done) {
            std::cerr << "purrvale-check: cannot write " << path << '\n';
            written = false;
        }
    };
    // Short-circuiting means the shrunk session is kept only when every earlier keep succeeded.
    // Either kind of failure gives one "cannot write into" message.
    write("into " + line.keep_directory,
          line.keep_directory.empty() ||
              (kept && keep_failures(line.keep_directory, shrunk_only(suite))));
    write("into " + line.inputs_directory,
          line.inputs_directory.empty() || save_inputs(line.inputs_directory, suite));
    // A file that could not be written outranks the checks' verdict: the status is could_not_run
    // even if every check agreed.
    if (!written) {
        return could_not_run;
    }
    return suite.all_agree() ? all_agree : some_differ;
}

}  // namespace purrvale::check
