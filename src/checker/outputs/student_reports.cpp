#include "checker/outputs/student_reports.hpp"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "checker/outputs/html_report.hpp"
#include "checker/outputs/html_text.hpp"
#include "checker/outputs/json_report.hpp"
#include "checker/outputs/text_report.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// The report of a submission that never ran: why, in each of the three files.
bool write_unrun(const fs::path& folder, const ProgramResult& result) {
    const std::string why = result.build_error.empty()
                                ? "It cannot be started: " + result.start_error
                                : "It does not build:\n" + result.build_error;
    std::ofstream(folder / "report.txt", std::ios::binary)
        << "purrvale-check: " << result.id << "\n\n"
        << why << '\n';
    std::ofstream(folder / "report.html", std::ios::binary)
        << "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">\n"
        << "<title>purrvale-check</title>\n</head>\n<body>\n<h1>purrvale-check</h1>\n<pre>"
        << html_line(why, std::nullopt) << "</pre>\n</body>\n</html>\n";
    const nlohmann::json results{{"id", result.id},
                                 {"points", result.points.score},
                                 {"maximum", result.points.maximum},
                                 {"build_error", result.build_error},
                                 {"start_error", result.start_error}};
    std::ofstream json(folder / "results.json", std::ios::binary);
    json << results.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return static_cast<bool>(json);
}

}  // namespace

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
            result.report_link =
                fs::relative(fs::absolute(own / "report.html"),
                             fs::absolute(fs::path(class_page)).parent_path(), error)
                    .generic_string();
        }
        if (!result.suite) {
            written = write_unrun(own, result) && written;
            continue;
        }
        CheckOptions one = options;
        one.program = result.program;
        std::ofstream text(own / "report.txt", std::ios::binary);
        write_heading(text, one, result.suite->named.size());
        write_report(text, *result.suite, one, ReportStyle{});
        written = static_cast<bool>(text) && written;
        written = write_html_report((own / "report.html").string(), *result.suite, one) && written;
        written = write_json_report((own / "results.json").string(), *result.suite, one) && written;
    }
    return written;
}

}  // namespace purrvale::check
