/*
 * Writes each student's own folder of feedback: report.txt, report.html and results.json.
 * write_student_reports picks a distinct folder name for each result and records the HTML report's
 * path relative to the class page. It then writes either the short report of a submission that
 * never ran or the full reports of its suite. A folder that cannot be made is skipped and makes
 * the result false.
 */
#include "checker/outputs/student_reports.hpp"

#include <filesystem>
#include <fstream>
#include <set>

#include "checker/outputs/gradescope_report.hpp"
#include "checker/outputs/html_report.hpp"
#include "checker/outputs/html_text.hpp"
#include "checker/outputs/text_report.hpp"
#include "checker/util/shown_name.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// What a student's report says first: their points, and what they handed in, by its own
// files' names.
std::string student_lead(const ProgramResult& result) {
    // Traced with eight files: "a, b, c, d, e, f and 2 more".
    constexpr std::size_t most_named = 6;
    std::string files;
    for (std::size_t i = 0; i < result.sources.size() && i < most_named; ++i) {
        files += (i == 0 ? "" : ", ") + result.sources[i];
    }
    if (result.sources.size() > most_named) {
        files += " and " + std::to_string(result.sources.size() - most_named) + " more";
    }
    // When no files are named, the program's command stands in.
    if (files.empty()) {
        files = program_text(result.program);
    }
    // An empty language and "given" are left unnamed.
    const std::string language =
        result.language.empty() || result.language == "given" ? "" : " (" + result.language + ")";
    return "Points: " + points_text(result.points.score) + " of " +
           points_text(result.points.maximum) + "\nSubmission: " + files + language;
}

// The report of a submission that never ran: why, in each of the three files.
bool write_unrun(const fs::path& folder, const ProgramResult& result) {
    // A build error, when there is one, is the reason given, ahead of any start error.
    const std::string why = result.build_error.empty()
                                ? "It cannot be started: " + result.start_error
                                : "It does not build:\n" + result.build_error;
    // What this function returns comes from the results.json write.
    std::ofstream(folder / "report.txt", std::ios::binary)
        << shown_lines(student_lead(result)) << "\n\n"
        << why << '\n';
    std::ofstream(folder / "report.html", std::ios::binary)
        << "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">\n"
        << "<title>purrvale-check</title>\n</head>\n<body>\n<h1>purrvale-check</h1>\n<pre>"
        << html_line(student_lead(result).substr(0, student_lead(result).find('\n')), std::nullopt)
        << "</pre>\n<pre>" << html_line(why, std::nullopt) << "</pre>\n</body>\n</html>\n";
    AutograderView view;
    view.took = result.took;
    return write_gradescope_unrun((folder / "results.json").string(), why, result.points, view);
}

}  // namespace

// Traced: "ann@uni" gives "ann_uni", an empty id gives "_", and ".." gives "_..", so no folder
// name is empty, "." or "..".
std::string folder_name_for(const std::string& id) {
    std::string name;
    for (const char c : id) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        name += safe ? c : '_';
    }
    return name.empty() || name == "." || name == ".." ? "_" + name : name;
}

bool write_student_reports(const std::string& folder, std::vector<ProgramResult>& results,
                           const CheckOptions& options, const std::string& class_page) {
    std::set<std::string> taken;
    bool written = true;
    for (ProgramResult& result : results) {
        std::string name = folder_name_for(result.id.empty() ? "program" : result.id);
        // Ids that give the same name take numbered suffixes in order: "a@b" and "a#b" both give
        // "a_b", so the second gets "a_b-2".
        for (int more = 2; !taken.insert(name).second; ++more) {
            name = folder_name_for(result.id) + "-" + std::to_string(more);
        }
        const fs::path own = fs::path(folder) / name;
        std::error_code error;
        fs::create_directories(own, error);
        if (error) {
            written = false;
            continue;
        }
        if (!class_page.empty()) {
            // The link runs from the class page's folder and uses forward slashes, so the HTML can
            // use it as it is.
            result.report_link =
                fs::relative(fs::absolute(own / "report.html"),
                             fs::absolute(fs::path(class_page)).parent_path(), error)
                    .generic_string();
        }
        if (!result.suite) {
            written = write_unrun(own, result) && written;
            continue;
        }
        // Each student gets a copy of the options, so the heading and the repeat command name this
        // student's program.
        CheckOptions one = options;
        one.program = result.program;
        const std::string lead = student_lead(result);
        std::ofstream text(own / "report.txt", std::ios::binary);
        text << shown_lines(lead) << "\n\n";
        write_heading(text, one, result.suite->named.size());
        write_report(text, *result.suite, one, ReportStyle{});
        // The stream is checked after all writing, so an error at any point of the text report
        // makes the result false.
        written = static_cast<bool>(text) && written;
        written =
            write_html_report((own / "report.html").string(), *result.suite, one, lead) && written;
        AutograderView view;
        view.took = result.took;
        written = write_gradescope_results((own / "results.json").string(), *result.suite,
                                           result.points, view) &&
                  written;
    }
    return written;
}

}  // namespace purrvale::check
