/*
 * Writes the plain text report of a suite, along with the sentences other outputs reuse.
 * write_report gives each failing check in full, then the named checks one per line, the random
 * sessions' count, notes on what was left out, and a closing line with repeat_command's command.
 * write_failure_at_once prints a named failure as soon as it is judged, and the report then skips
 * those when ReportStyle says so. Painter adds terminal colour codes only when the style asks for
 * colour.
 */
#include "checker/outputs/text_report.hpp"

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

#include "checker/judging/judgement.hpp"
#include "checker/judging/text_difference.hpp"
#include "checker/util/command_words.hpp"

namespace purrvale::check {
namespace {

// Each wrapped text ends with the reset code, so a colour never runs on into the text after it.
// Without colour, the text comes back unchanged.
class Painter {
public:
    explicit Painter(const ReportStyle& style) : colour_(style.colour) {}

    std::string fail(std::string_view text) const { return paint("\033[1;31m", text); }
    std::string pass(std::string_view text) const { return paint("\033[32m", text); }
    std::string bold(std::string_view text) const { return paint("\033[1m", text); }
    std::string hint(std::string_view text) const { return paint("\033[33m", text); }

private:
    std::string paint(std::string_view code, std::string_view text) const {
        if (!colour_) {
            return std::string(text);
        }
        return std::string(code) + std::string(text) + "\033[0m";
    }

    bool colour_;
};

// Numbers sit right-aligned in four columns, as "   7" and "  12". At most most_typed_lines lines
// show, so 75 lines give 60 and "... and 15 lines more".
void write_typed(std::ostream& out, std::string_view input, bool details_on) {
    out << "  typed (payment details " << (details_on ? "on" : "off") << "):\n";
    const std::vector<std::string> lines = split_lines(input);
    for (std::size_t i = 0; i < lines.size() && i < most_typed_lines; ++i) {
        const std::string number = std::to_string(i + 1);
        out << "    " << std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') << number
            << "  " << visible(lines[i]) << '\n';
    }
    if (lines.size() > most_typed_lines) {
        out << "    ... and " << lines.size() - most_typed_lines << " lines more\n";
    }
}

// The block always ends with a blank line, and write_failure_at_once relies on that final newline.
void write_failure(std::ostream& out, const CheckResult& result, const Painter& paint) {
    const Judgement& judgement = result.judgement;
    out << paint.fail("FAIL") << "  " << paint.bold(result.name) << '\n';
    for (const std::string& problem : judgement.problems) {
        out << "  " << problem << '\n';
    }
    write_typed(out, result.input, judgement.details_on);
    // Without a difference, no first difference or diff is shown.
    if (judgement.difference) {
        const Difference& difference = *judgement.difference;
        out << "  first difference, line " << difference.line << ", column " << difference.column
            << ":\n"
            << "    expected: "
            << visible(difference.expected_line, difference.expected_line_left_out) << '\n'
            << "    actual:   " << visible(difference.actual_line, difference.actual_line_left_out)
            << '\n'
            << "  around it (- expected, + actual):\n";
        // The diff is taken against the run's `out`, not against any changed copy of it.
        for (const std::string& line :
             context_diff(judgement.expected, result.run.out, difference)) {
            out << "    " << line << '\n';
        }
    }
    if (!judgement.hint.empty()) {
        out << "  " << paint.hint("hint: " + judgement.hint) << '\n';
    }
    if (!judgement.tolerated.empty()) {
        out << "  " << judgement.tolerated << '\n';
    }
    out << '\n';
}

}  // namespace

// The sandbox sentence follows the counts. write_report repeats it at the end only when there is
// no sandbox.
void write_heading(std::ostream& out, const CheckOptions& options, std::size_t named_count) {
    out << "purrvale-check: checking " << program_text(options.program) << " with " << named_count
        << " named checks and " << options.sessions << " random sessions (seed " << options.seed
        << "), " << options.jobs << " at a time\n"
        << sandbox_text(options.sandbox) << "\n\n";
}

// With no sandbox, a sentence on timing is added only where processes_seen is false. With a
// sandbox, the numbers come from the settings.
std::string sandbox_text(const SandboxSettings& sandbox) {
    if (!sandbox.enabled) {
        return std::string(
                   "Sandbox: none. The programs ran with your own rights: they could "
                   "read and write your files, use the network and start processes "
                   "without limit.") +
               (processes_seen(sandbox)
                    ? ""
                    : " This system does not show a run's processes: the clock judges when a "
                      "run has ended and whether it hangs.");
    }
    return "Sandbox: each run has no network, sees only the system's folders, this folder and the "
           "program's, read-only, never runs as root, and may use " +
           std::to_string(sandbox.memory_mib) + " MiB of memory and " +
           std::to_string(sandbox.processes) + " processes (" +
           (limits_held_by_kernel(sandbox) ? "held by the kernel" : "watched every 5 ms") + ").";
}

void write_report(std::ostream& out, const SuiteResult& suite, const CheckOptions& options,
                  const ReportStyle& style) {
    // Failures come first so they stand above the summary. The shrunk session is written even when
    // failures_written is set, since it is not one of the named checks.
    const Painter paint(style);
    for (const CheckResult& result : suite.named) {
        if (!result.judgement.agrees && !style.failures_written) {
            write_failure(out, result, paint);
        }
    }
    if (suite.shrunk) {
        write_failure(out, suite.shrunk->result, paint);
    }

    out << paint.bold("Named checks") << '\n';
    for (const CheckResult& result : suite.named) {
        out << "  " << (result.judgement.agrees ? paint.pass("pass") : paint.fail("FAIL")) << "  "
            << result.name << '\n';
    }
    // These notes say why some checks do not appear in the list.
    if (!options.terminal) {
        out << "  (the checks on a terminal were left out: --no-terminal)\n";
    }
    if (!options.only.empty()) {
        out << "  (only the checks that --only names)\n";
    }
    if (!suite.decimal_comma_locale) {
        out << "  (no locale with a decimal comma is installed here: the check in one was left "
               "out)\n";
    }
    out << "  (judged with " << suite.details.reason << ")\n";
    const std::size_t agreeing = suite.random_agreeing();
    out << '\n'
        << paint.bold("Random sessions") << ": " << agreeing << " of " << suite.random_planned()
        << " agree (seed " << options.seed << ")\n";
    if (suite.random_not_run != 0) {
        out << "  " << not_run_text(suite) << '\n';
    }
    if (suite.shrunk) {
        out << "  " << shrunk_text(*suite.shrunk) << "; it is shown above\n";
    }
    if (const CheckResult* slowest = suite.slowest()) {
        out << "Slowest check: " << slowest->name << ", " << seconds_text(slowest->took) << '\n';
    }
    if (!options.sandbox.enabled) {
        out << sandbox_text(options.sandbox) << '\n';
    }
    out << '\n';
    // When all agree, the command to repeat the run is left out.
    if (suite.all_agree()) {
        out << paint.pass("All agree.") << '\n';
        return;
    }
    out << paint.fail("Differences:") << ' ' << differences_text(suite)
        << ". To repeat them: " << repeat_command(options) << '\n';
}

std::string differences_text(const SuiteResult& suite) {
    // Traced: 3 of 49 named checks failing and 188 of 200 planned sessions agreeing give "3 of 49
    // named checks and 12 of 200 random sessions". The random count is planned minus agreeing.
    const auto named_failed =
        std::count_if(suite.named.begin(), suite.named.end(),
                      [](const CheckResult& result) { return !result.judgement.agrees; });
    return std::to_string(named_failed) + " of " + std::to_string(suite.named.size()) +
           " named checks and " + std::to_string(suite.random_planned() - suite.random_agreeing()) +
           " of " + std::to_string(suite.random_planned()) + " random sessions";
}

std::string not_run_text(const SuiteResult& suite) {
    return "the other " + std::to_string(suite.random_not_run) +
           " were not run: " + std::to_string(timeouts_to_stop) +
           " timed out, and the rest would too (--all-sessions runs them all)";
}

// " (stopped at the limit)" is added only when shrinking ran out of budget.
std::string shrunk_text(const ShrinkReport& shrunk) {
    return "the first that differs, " + random_session_name(shrunk.session_number) +
           ", was shrunk from " + std::to_string(shrunk.steps_before) + " steps to " +
           std::to_string(shrunk.steps_after) + " in " + std::to_string(shrunk.tries) + " runs" +
           (shrunk.out_of_budget ? " (stopped at the limit)" : "");
}

// Seed and sessions are always given. Every other option appears only when it differs from a
// default CheckOptions or is set, and list options repeat their flag for each entry. `--` ends the
// options, so program words starting with a dash reach the program.
std::string repeat_command(const CheckOptions& options) {
    const CheckOptions defaults;
    std::string command = "purrvale-check --seed " + std::to_string(options.seed) + " --sessions " +
                          std::to_string(options.sessions);
    const auto add = [&](const std::string& option, const std::string& value = "") {
        command += " " + option + (value.empty() ? "" : " " + shell_quoted(value));
    };
    if (options.details != DetailsMode::detect) {
        add("--details", options.details == DetailsMode::on ? "on" : "off");
    }
    if (options.limits.timeout != defaults.limits.timeout) {
        std::ostringstream seconds;
        // Milliseconds become seconds in the stream's default format: 2500 gives "2.5" and 3000
        // gives "3".
        seconds << static_cast<double>(options.limits.timeout.count()) / 1000;
        add("--timeout", seconds.str());
    }
    if (!options.terminal) {
        add("--no-terminal");
    }
    if (options.all_sessions) {
        add("--all-sessions");
    }
    if (!options.sandbox.enabled) {
        add("--sandbox", "none");
    }
    if (options.sandbox.memory_mib != defaults.sandbox.memory_mib) {
        add("--memory", std::to_string(options.sandbox.memory_mib));
    }
    if (options.sandbox.processes != defaults.sandbox.processes) {
        add("--processes", std::to_string(options.sandbox.processes));
    }
    for (const std::string& folder : options.sandbox.allowed) {
        add("--allow", folder);
    }
    for (const std::string& name : options.sandbox.passed_variables) {
        add("--env", name);
    }
    for (const std::string& pattern : options.only) {
        add("--only", pattern);
    }
    command += " --";
    for (const std::string& word : options.program) {
        command += " " + shell_quoted(word);
    }
    return command;
}

void write_failure_at_once(std::ostream& out, const CheckResult& result,
                           const CheckOptions& options, const ReportStyle& style) {
    std::ostringstream text;
    write_failure(text, result, Painter(style));
    CheckOptions alone = options;
    alone.only = {result.name};
    std::string failure = text.str();
    // The line goes in before the block's last newline, so it sits inside the failure, above its
    // closing blank line.
    failure.insert(failure.size() - 1, "  to run it alone: " + repeat_command(alone) + "\n");
    // Flushed so the failure shows at once rather than when the stream next fills.
    out << failure << std::flush;
}

std::string failure_text(const CheckResult& result) {
    std::ostringstream text;
    // A default ReportStyle has no colour.
    write_failure(text, result, Painter(ReportStyle{}));
    return text.str();
}

void write_timing(std::ostream& out, std::chrono::milliseconds took,
                  std::chrono::milliseconds own_processor_time) {
    out << "Took " << seconds_text(took) << "; the checker's own work used "
        << seconds_text(own_processor_time) << " of processor time.\n";
}

}  // namespace purrvale::check
