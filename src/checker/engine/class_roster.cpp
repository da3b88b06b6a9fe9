#include "checker/engine/class_roster.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "checker/util/command_words.hpp"

// GCC 12 warns of its own <regex> where the sanitizers are on: a false "may be used
// uninitialized" in the library's code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

std::size_t column(const std::vector<std::string>& header, const std::string& name) {
    const auto found = std::find(header.begin(), header.end(), name);
    return found == header.end() ? std::string::npos
                                 : static_cast<std::size_t>(found - header.begin());
}

std::string cell(const std::vector<std::string>& cells, std::size_t at) {
    return at < cells.size() ? cells[at] : std::string();
}

}  // namespace

std::vector<Submission> class_submissions(const std::string& folder,
                                          const std::string& id_pattern) {
    std::regex pattern;
    try {
        pattern = std::regex(id_pattern.empty() ? ".*" : id_pattern);
    } catch (const std::regex_error& error) {
        throw std::runtime_error("--id-pattern '" + id_pattern +
                                 "' is no regular expression: " + error.what());
    }
    std::error_code error;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_directory(error) && entry.path().filename().string().front() != '.') {
            folders.push_back(fs::absolute(entry.path()));
        }
    }
    if (error) {
        throw std::runtime_error("cannot read the class folder " + folder + ": " + error.message());
    }
    std::sort(folders.begin(), folders.end());
    std::vector<Submission> submissions;
    for (const fs::path& path : folders) {
        const std::string name = path.filename().string();
        std::smatch found;
        std::string id = name;
        std::string student = name;
        if (!id_pattern.empty() && std::regex_search(name, found, pattern)) {
            id = found.size() > 1 && found[1].matched ? found[1].str() : found[0].str();
            // Platforms put the name first: "Ann Lee_1001_assignsubmission_file_".
            std::string before = found.prefix().str();
            before.erase(before.find_last_not_of(" _-") + 1);
            student = before.empty() ? name : before;
        }
        submissions.push_back({id, student, path.lexically_normal().string(), {}});
    }
    return submissions;
}

std::vector<std::string> csv_cells(const std::string& line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else if (c != '\r' || quoted) {
            cells.back() += c;
        }
    }
    return cells;
}

std::vector<Submission> with_roster(std::vector<Submission> submissions, const std::string& roster,
                                    const std::string& class_folder) {
    std::ifstream in(roster);
    if (!in) {
        throw std::runtime_error("cannot read the roster " + roster);
    }
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = csv_cells(line);
    const std::size_t id_at = column(header, "id");
    const std::size_t name_at = column(header, "name");
    const std::size_t folder_at = column(header, "folder");
    const std::size_t command_at = column(header, "command");
    if (id_at == std::string::npos || (folder_at == std::string::npos &&
                                       command_at == std::string::npos && class_folder.empty())) {
        throw std::runtime_error(roster +
                                 ": its first line must name the columns: id, name, and folder "
                                 "or command");
    }
    const bool from_roster = class_folder.empty();
    std::size_t number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        const std::vector<std::string> cells = csv_cells(line);
        Submission row{cell(cells, id_at), cell(cells, name_at), cell(cells, folder_at), {}};
        if (row.id.empty()) {
            throw std::runtime_error(roster + ", line " + std::to_string(number) + ": no id");
        }
        if (from_roster) {
            if (!row.folder.empty()) {
                row.folder = fs::absolute(row.folder).lexically_normal().string();
            } else {
                try {
                    row.command = command_words(cell(cells, command_at));
                } catch (const CommandLineError& error) {
                    throw std::runtime_error(roster + ", line " + std::to_string(number) + ": " +
                                             error.what());
                }
                if (row.command.empty()) {
                    throw std::runtime_error(roster + ", line " + std::to_string(number) +
                                             ": neither a folder nor a command");
                }
            }
            submissions.push_back(row);
            continue;
        }
        // With a class folder, the roster names the students the folders hold.
        for (Submission& submission : submissions) {
            const bool same_folder =
                !row.folder.empty() && fs::path(submission.folder).filename() == row.folder;
            if (submission.id == row.id || same_folder) {
                submission.id = row.id;
                submission.name = row.name.empty() ? submission.name : row.name;
            }
        }
    }
    return submissions;
}

}  // namespace purrvale::check
