/*
 * Builds self-contained HTML reports: a page for one program's suite, or a class page with a
 * summary table, a failure chart and each program's full report below them. write_suite is shared
 * by both pages. It writes a program's verdict, its facts, its list of named checks and a section
 * for each failure. It takes an id prefix so that anchors from different programs on the class
 * page stay distinct. Checker text passes through text or html_line before it reaches the page,
 * and page_head's policy allows only inline style and data images.
 */
#include "checker/outputs/html_report.hpp"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "checker/judging/judgement.hpp"
#include "checker/judging/text_difference.hpp"
#include "checker/outputs/class_table.hpp"
#include "checker/outputs/failure_chart.hpp"
#include "checker/outputs/html_text.hpp"
#include "checker/outputs/side_by_side.hpp"
#include "checker/outputs/text_report.hpp"
#include "checker/outputs/xml_text.hpp"

namespace purrvale::check {
namespace {

// Text escaped for XML is escaped for HTML too.
std::string text(std::string_view plain) {
    return xml_text(plain);
}

// Standard error in a failure is cut to this many lines; typed input has its own limit,
// most_typed_lines.
constexpr std::size_t most_error_lines = 20;

// The page may not load or run anything: no script, no request, only its own style.
constexpr std::string_view page_head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
body { font: 15px/1.45 system-ui, sans-serif; margin: 1.5em auto; max-width: 90em; padding: 0 1em; color: #222; }
code, .line, .lines { font-family: ui-monospace, Menlo, Consolas, monospace; font-size: 13px; }
h1 { font-size: 1.5em; margin-bottom: 0.3em; }
.verdict { font-size: 1.2em; font-weight: bold; padding: 0.5em 0.8em; border-radius: 4px; }
.verdict.agrees { background: #e3f4e1; color: #1e6b1e; }
.verdict.differs { background: #fbe3e1; color: #9b1c12; }
table { border-collapse: collapse; }
.facts th { text-align: left; padding: 0.15em 1em 0.15em 0; vertical-align: top; font-weight: 600; }
.checks { list-style: none; padding: 0; columns: 2 32em; }
.checks li { break-inside: avoid; }
.status { display: inline-block; width: 3em; font-weight: bold; }
.pass .status, .status.pass { color: #1e6b1e; }
.fail .status, .status.fail { color: #c0392b; }
.kind { color: #666; font-size: 0.9em; }
.failure { border-top: 2px solid #e6c7c3; margin-top: 1.5em; }
.problems li { margin: 0.2em 0; }
.hint { background: #fff6d6; border-left: 4px solid #e0b400; padding: 0.4em 0.7em; }
.lines { margin: 0; padding-left: 3.5em; }
.side-by-side { width: 100%; table-layout: fixed; }
.side-by-side th { text-align: left; background: #eee; padding: 0.2em 0.4em; }
.side-by-side td { vertical-align: top; padding: 0 0.4em; }
.side-by-side .number { width: 3em; color: #888; text-align: right; font-size: 12px; }
.line { white-space: pre-wrap; word-break: break-all; }
tr.differs .line.expected { background: #eaf0f6; }
tr.differs .line.actual { background: #f4efe6; }
tr.first { outline: 2px solid #c0392b; }
col.number { width: 3em; }
.first-difference th { text-align: left; padding-right: 1em; }
mark { background: #f7c948; color: #000; border-radius: 2px; }
mark.gap { display: inline-block; width: 0; border-left: 3px solid #d35400; height: 1.1em; vertical-align: text-bottom; }
.line i, .lines i { font-style: normal; color: #2b6cb0; background: #e8f0fb; border-radius: 2px; font-size: 0.9em; }
.legend { color: #555; font-size: 0.9em; }
.overview { display: flex; flex-wrap: wrap; gap: 2em; align-items: flex-start; }
.overview .class { flex: 1 1 30em; }
.overview figure { flex: 0 0 auto; }
.class .count { white-space: nowrap; }
.class td:first-child { min-width: 16em; word-break: break-all; }
.class th, .class td { text-align: left; padding: 0.2em 0.6em; border-bottom: 1px solid #ddd; vertical-align: top; }
.class tr.fail td:first-child { border-left: 4px solid #c0392b; }
.class tr.pass td:first-child { border-left: 4px solid #2e8b2e; }
.chart .count { fill: #444; }
figure { margin: 0; }
</style>
)";

// How a check ran, beside its name, unless it is a plain named check.
std::string kind_note(CheckKind kind) {
    // A kind shown under the named kind's name gets no note; any other kind is shown by name in
    // parentheses.
    if (kind_name(kind) == kind_name(CheckKind::named)) {
        return "";
    }
    return " <span class=\"kind\">(" + kind_name(kind) + ")</span>";
}

void write_verdict(std::ostream& out, const SuiteResult& suite) {
    // The verdict's class picks the green or red style from page_head.
    if (suite.all_agree()) {
        out << "<p class=\"verdict agrees\">All agree.</p>\n";
    } else {
        out << "<p class=\"verdict differs\">Differences: " << differences_text(suite) << ".</p>\n";
    }
}

// Numbered lines, at most `most` of them.
void write_lines(std::ostream& out, std::string_view output, std::size_t most) {
    // The ordered list numbers the lines from 1. With 25 lines and most at 20, 20 are shown, then
    // "... and 5 lines more".
    const std::vector<std::string> lines = split_lines(output);
    out << "<ol class=\"lines\">";
    for (std::size_t i = 0; i < lines.size() && i < most; ++i) {
        out << "<li>" << html_line(lines[i]) << "</li>";
    }
    out << "</ol>\n";
    if (lines.size() > most) {
        out << "<p>... and " << lines.size() - most << " lines more</p>\n";
    }
}

void write_side(std::ostream& out, const std::optional<SideLine>& line, std::string_view side) {
    // A missing side still gets both cells, empty, so the four columns of the row stay aligned.
    if (!line) {
        out << R"(<td class="number"></td><td class="line )" << side << "\"></td>";
        return;
    }
    out << "<td class=\"number\">" << line->number << "</td><td class=\"line " << side << "\">"
        << html_line(line->text, line->marked) << "</td>";
}

void write_difference(std::ostream& out, const CheckResult& result) {
    // Called only when the judgement holds a difference; write_failure checks that first.
    const Difference& difference = *result.judgement.difference;
    // differing_bytes finds the bytes that differ between the two lines, and html_line marks them
    // on each side.
    const auto [expected, actual] =
        differing_bytes(difference.expected_line, difference.actual_line);
    out << "<h4>First difference: line " << difference.line << ", column " << difference.column
        << "</h4>\n<table class=\"first-difference\">"
        << "<tr><th>expected</th><td class=\"line\">"
        << html_line(difference.expected_line, expected, difference.expected_line_left_out)
        << "</td></tr>"
        << "<tr><th>actual</th><td class=\"line\">"
        << html_line(difference.actual_line, actual, difference.actual_line_left_out)
        << "</td></tr></table>\n"
        << "<h4>Around it, side by side</h4>\n<p class=\"legend\">" << html_line_legend
        << "</p>\n<table class=\"side-by-side\">"
        << R"(<colgroup><col class="number"><col><col class="number"><col></colgroup>)"
        << "<thead><tr><th colspan=\"2\">expected (the shop)</th>"
        << "<th colspan=\"2\">actual (the program)</th></tr></thead>\n<tbody>\n";
    // first stays true through rows that are the same and turns false after the first differing
    // row, so only that row is outlined.
    bool first = true;
    for (const SideBySideRow& row :
         side_by_side(diff_around(result.judgement.expected, result.run.out, difference))) {
        out << "<tr class=\"" << (row.differs ? "differs" : "same")
            << (row.differs && first ? " first" : "") << "\">";
        first = first && !row.differs;
        write_side(out, row.expected, "expected");
        write_side(out, row.actual, "actual");
        out << "</tr>\n";
    }
    out << "</tbody></table>\n";
}

void write_failure(std::ostream& out, const CheckResult& result, const std::string& id) {
    const Judgement& judgement = result.judgement;
    // The section's id is the anchor that the list of named checks and the shrunk link point to.
    out << R"(<section class="failure" id=")" << id << "\">\n<h3><span class=\"status fail\">FAIL"
        << "</span> " << text(result.name) << kind_note(result.kind)
        << "</h3>\n<h4>Typed (payment details " << (judgement.details_on ? "on" : "off")
        << ")</h4>\n";
    // The typed input is shown numbered, before any difference.
    write_lines(out, result.input, most_typed_lines);
    if (judgement.difference) {
        write_difference(out, result);
    }
    // Standard error gets a heading only when the program wrote some.
    if (!result.run.err.empty()) {
        out << "<h4>Standard error</h4>\n";
        write_lines(out, result.run.err, most_error_lines);
    }
    // The list of problems is written even when it is empty.
    out << "<ul class=\"problems\">\n";
    for (const std::string& problem : judgement.problems) {
        out << "<li>" << text(problem) << "</li>\n";
    }
    out << "</ul>\n";
    if (!judgement.hint.empty()) {
        out << "<p class=\"hint\"><strong>Hint:</strong> " << text(judgement.hint) << "</p>\n";
    }
    // Whatever the judgement tolerated is noted after the hint.
    if (!judgement.tolerated.empty()) {
        out << "<p>" << text(judgement.tolerated) << "</p>\n";
    }
    out << "</section>\n";
}

// One program's report: its summary, its named checks, then each failure in full. Every id
// begins with `prefix`, so that a class page holds many.
void write_suite(std::ostream& out, const SuiteResult& suite, const CheckOptions& options,
                 const std::string& prefix) {
    write_verdict(out, suite);
    // Only named checks are counted here; random sessions have their own line below.
    const auto passed = std::count_if(suite.named.begin(), suite.named.end(),
                                      [](const CheckResult& r) { return r.judgement.agrees; });
    out << "<table class=\"facts\">\n"
        << "<tr><th>Program</th><td><code>" << text(program_text(options.program))
        << "</code></td></tr>\n"
        << "<tr><th>Named checks</th><td>" << passed << " of " << suite.named.size()
        << " pass</td></tr>\n"
        << "<tr><th>Payment details</th><td>" << text(suite.details.reason) << "</td></tr>\n"
        << "<tr><th>Random sessions</th><td>" << suite.random_agreeing() << " of "
        << suite.random_planned() << " agree";
    // Sessions not run are mentioned only when there were some.
    if (suite.random_not_run != 0) {
        out << "; " << text(not_run_text(suite));
    }
    if (suite.shrunk) {
        // The link points to the shrunk section that this call writes at its end, with the same
        // prefix.
        out << "; " << text(shrunk_text(*suite.shrunk)) << ": <a href=\"#" << prefix
            << "shrunk\">see below</a>";
    }
    out << "</td></tr>\n"
        << "<tr><th>Seed</th><td>" << options.seed << "</td></tr>\n"
        << "<tr><th>To repeat</th><td><code>" << text(repeat_command(options))
        << "</code></td></tr>\n"
        << "<tr><th>Sandbox</th><td>" << text(sandbox_text(options.sandbox)) << "</td></tr>\n"
        << "</table>\n<h3>Named checks</h3>\n<ul class=\"checks\">\n";
    // A check's number is its position in named from 1, so check-3 is always the third named
    // check, whether or not the first two failed.
    for (std::size_t i = 0; i < suite.named.size(); ++i) {
        const CheckResult& result = suite.named[i];
        if (result.judgement.agrees) {
            out << R"(<li class="pass"><span class="status">pass</span> )" << text(result.name);
        } else {
            out << R"(<li class="fail"><span class="status">FAIL</span> <a href="#)" << prefix
                << "check-" << i + 1 << "\">" << text(result.name) << "</a>";
        }
        out << kind_note(result.kind) << "</li>\n";
    }
    out << "</ul>\n";
    // Without the terminal option, the page says why those checks are missing from the list.
    if (!options.terminal) {
        out << "<p>The checks on a terminal were left out: --no-terminal.</p>\n";
    }
    // Failures follow in the list's order and with the ids the list links to.
    for (std::size_t i = 0; i < suite.named.size(); ++i) {
        if (!suite.named[i].judgement.agrees) {
            write_failure(out, suite.named[i], prefix + "check-" + std::to_string(i + 1));
        }
    }
    if (suite.shrunk) {
        write_failure(out, suite.shrunk->result, prefix + "shrunk");
    }
}

void write_page_start(std::ostream& out, const std::string& title) {
    // The title is escaped like all other text; page_head already opened the head, so this closes
    // it.
    out << page_head << "<title>" << text(title) << "</title>\n</head>\n<body>\n";
}

// The stream's state after the last write also reports a file that never opened.
bool write_page_end(std::ofstream& out) {
    out << "</body>\n</html>\n";
    return static_cast<bool>(out);
}

}  // namespace

bool write_html_report(const std::string& path, const SuiteResult& suite,
                       const CheckOptions& options, const std::string& lead) {
    std::ofstream out(path, std::ios::binary);
    // The title names the program and whether all checks agree.
    write_page_start(out, "purrvale-check: " + program_text(options.program) +
                              (suite.all_agree() ? ": all agree" : ": differs"));
    out << "<h1>purrvale-check: <code>" << text(program_text(options.program)) << "</code></h1>\n";
    // Each line of the lead becomes its own paragraph. A final line end adds no empty paragraph,
    // because the loop stops at the text's size: "a\n" gives one paragraph.
    for (std::size_t at = 0; at < lead.size();) {
        const std::size_t end = std::min(lead.find('\n', at), lead.size());
        out << "<p class=\"lead\">" << html_line(lead.substr(at, end - at), std::nullopt)
            << "</p>\n";
        at = end + 1;
    }
    // An empty prefix is enough, as this page holds only one program.
    write_suite(out, suite, options, "");
    return write_page_end(out);
}

bool write_class_html(const std::string& path, const std::vector<ProgramResult>& results,
                      const CheckOptions& options) {
    // A program differs when it has no suite or when any of its checks disagree, so one that did
    // not build counts too.
    const auto differing = std::count_if(results.begin(), results.end(), [](const auto& result) {
        return !result.suite || !result.suite->all_agree();
    });
    // The chart's denominator: programs that never ran cannot have failed a named check.
    const auto started = std::count_if(results.begin(), results.end(),
                                       [](const auto& result) { return result.suite.has_value(); });
    std::ofstream out(path, std::ios::binary);
    write_page_start(out,
                     "purrvale-check: a class of " + std::to_string(results.size()) + " programs");
    out << "<h1>purrvale-check: a class of " << results.size() << " programs</h1>\n";
    if (differing == 0) {
        out << "<p class=\"verdict agrees\">All agree.</p>\n";
    } else {
        out << "<p class=\"verdict differs\">" << differing << " of " << results.size()
            << " programs differ.</p>\n";
    }
    out << "<p>Every program had the same checks and random sessions: <code>--seed " << options.seed
        << " --sessions " << options.sessions << "</code> repeats them. "
        << text(sandbox_text(options.sandbox)) << "</p>\n<div class=\"overview\">\n"
        << "<table class=\"class\"><thead><tr><th>program</th><th>points</th><th>named</th>"
        << "<th>random</th><th>time</th><th>first failing check: hint</th></tr></thead>\n"
        << "<tbody>\n";
    // Rows and results share an index, because class_rows makes one row for each result, in order.
    const std::vector<ClassRow> rows = class_rows(results);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ClassRow& row = rows[i];
        const bool agrees = results[i].suite && results[i].suite->all_agree();
        // Unlike the terminal table, the choice is made for each row: a row without an id shows
        // its program.
        const std::string who =
            row.id.empty()
                ? "<code>" + text(row.program) + "</code>"
                : text(row.id + (row.name.empty() || row.name == row.id ? "" : " " + row.name));
        // Each row links to its program's section below, numbered from 1; any report link is
        // escaped before it goes into href.
        out << "<tr class=\"" << (agrees ? "pass" : "fail") << "\"><td><a href=\"#program-" << i + 1
            << "\">" << who << "</a>"
            << (results[i].report_link.empty()
                    ? std::string()
                    : " (<a href=\"" + text(results[i].report_link) + "\">own report</a>)")
            << R"(</td><td class="count">)" << text(row.points) << " of " << text(row.maximum)
            << R"(</td><td class="count">)" << text(row.named) << R"(</td><td class="count">)"
            << text(row.random) << R"(</td><td class="count">)" << text(row.seconds) << "</td><td>"
            << (agrees ? "all agree" : text(failure_and_hint(row))) << "</td></tr>\n";
    }
    out << "</tbody></table>\n<figure>\n";
    const std::vector<CheckFailures> failures = failures_by_check(results);
    if (failures.empty()) {
        out << "<p>No program failed a named check.</p>\n";
    } else {
        out << "<figcaption>Programs that failed each named check, of " << started
            << " that could be started</figcaption>\n"
            << failure_chart_svg(failures, static_cast<std::size_t>(started)) << '\n';
    }
    out << "</figure>\n</div>\n";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ProgramResult& result = results[i];
        const std::string id = "program-" + std::to_string(i + 1);
        // The heading adds the id and the name whenever there is an id, even when the name is
        // empty.
        out << R"(<section class="program" id=")" << id << "\">\n<h2>" << i + 1 << ". "
            << (result.id.empty() ? std::string() : text(result.id + " " + result.name) + ": ")
            << "<code>" << text(program_text(result.program)) << "</code></h2>\n";
        // Here the build error is shown whole, unlike the table, which shows only its first line.
        if (!result.build_error.empty()) {
            out << "<p class=\"verdict differs\">It does not build:</p>\n<pre class=\"lines\">"
                << text(result.build_error) << "</pre>\n";
        } else if (result.suite) {
            // A copy of the options with this program set, so that the facts and the repeat
            // command name it.
            CheckOptions one = options;
            one.program = result.program;
            // A prefix such as "program-3-" gives anchors like program-3-check-2, which stay
            // unique on the page.
            write_suite(out, *result.suite, one, id + "-");
        } else {
            out << "<p class=\"verdict differs\">It cannot be started: " << text(result.start_error)
                << "</p>\n";
        }
        out << "</section>\n";
    }
    return write_page_end(out);
}

}  // namespace purrvale::check
