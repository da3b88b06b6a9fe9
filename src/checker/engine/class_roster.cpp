/*
 * Turns a downloaded class folder into submissions and joins them with a roster. class_submissions
 * reads the folder once: each subfolder becomes a submission whose id and name may come from the
 * id pattern, and Canvas's loose files are copied into one folder per user under `gathered`.
 * with_roster then walks the roster's rows in order, matching each to one of those submissions by
 * folder or by id, or else building a student from the row's own folder or command. It also
 * reports the folders no row claims and the rows with nothing handed in. normal and row_folders
 * put paths in one form, so that a row's folder and a found folder can meet as equal paths.
 */
#include "checker/engine/class_roster.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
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

// Puts a path in one form for comparison: absolute and lexically normal, then with links resolved
// through whatever part of it exists. Where weakly_canonical reports an error, the normalized
// absolute path is used instead.
fs::path normal(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute : canonical;
}

// Where a row's folder is: as given where absolute; else the first that exists of the roster's
// folder, the current folder and the class folder, each joined with it.
std::vector<fs::path> row_folders(const std::string& folder, const RosterFile& roster,
                                  const std::string& class_folder) {
    // An absolute folder has exactly one candidate.
    if (fs::path(folder).is_absolute()) {
        return {normal(folder)};
    }
    // Every candidate is returned, in this order, and not only the first that exists: with_roster
    // matches a found folder against any of them, and takes the first that is a directory only
    // when nothing matched.
    std::vector<fs::path> places{fs::path(roster.path).parent_path() / folder, fs::path(folder)};
    if (!class_folder.empty()) {
        places.push_back(fs::path(class_folder) / folder);
    }
    std::vector<fs::path> found;
    std::transform(places.begin(), places.end(), std::back_inserter(found), normal);
    return found;
}

std::vector<std::string> words_of(const std::string& text, const RosterFile& roster,
                                  const RosterRow& row) {
    // A command that cannot be split into words is reported with the roster's path and the row's
    // line in front of the splitter's message.
    try {
        return command_words(text);
    } catch (const CommandLineError& error) {
        throw std::runtime_error(roster.path + ", line " + std::to_string(row.line) + ": " +
                                 error.what());
    }
}

std::string who(const RosterRow& row) {
    return "line " + std::to_string(row.line) + ": " + row.id +
           (row.name.empty() ? "" : " " + row.name);
}

// Canvas names each file "login_[late_]user_submission_name".
struct CanvasFile {
    std::string user;  // cppcheck-suppress unusedStructMember ; read through the optional
    std::string name;  // cppcheck-suppress unusedStructMember ; read through the optional
};

std::optional<CanvasFile> canvas_file(const std::string& file) {
    // Static, so it is compiled once. The login may hold no underscore; an optional late_ or LATE_
    // follows, then two runs of digits and the rest as the file's name:
    // "leeann_1234_5678_shop.cpp" gives user "1234" and name "shop.cpp".
    static const std::regex pattern("^[^_]+_(?:late_|LATE_)?([0-9]+)_[0-9]+_(.+)$");
    std::smatch found;
    if (!std::regex_match(file, found, pattern)) {
        return std::nullopt;
    }
    return CanvasFile{found[1].str(), found[2].str()};
}

}  // namespace

std::vector<Submission> class_submissions(const std::string& folder, const std::string& id_pattern,
                                          const std::string& gathered) {
    std::regex pattern;
    try {
        // With an empty pattern the search below never runs, so ids stay the folders' names.
        pattern = std::regex(id_pattern.empty() ? ".*" : id_pattern);
    } catch (const std::regex_error& error) {
        throw std::runtime_error("--id-pattern '" + id_pattern +
                                 "' is no regular expression: " + error.what());
    }
    // One error code serves the listing and the checks of each entry, and it is looked at only
    // after the loop.
    std::error_code error;
    std::vector<fs::path> folders;
    std::map<std::string, std::vector<std::pair<fs::path, std::string>>> canvas;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') {
            continue;
        }
        // A folder that is a link is still a student's, whose room will say what it is. A file
        // is gathered only where it is one: a link could lead anywhere.
        if (entry.is_directory(error)) {
            folders.push_back(fs::absolute(entry.path()));
        } else if (const std::optional<CanvasFile> file = canvas_file(name);
                   file && fs::is_regular_file(entry.symlink_status(error)) && !gathered.empty()) {
            canvas[file->user].emplace_back(entry.path(), file->name);
        }
    }
    if (error) {
        throw std::runtime_error("cannot read the class folder " + folder + ": " + error.message());
    }
    // Sorted, so the order of the submissions does not depend on the order in which the system
    // lists the folder.
    std::sort(folders.begin(), folders.end());
    std::vector<Submission> submissions;
    for (const fs::path& path : folders) {
        const std::string name = path.filename().string();
        std::smatch found;
        std::string id = name;
        std::string student = name;
        if (!id_pattern.empty() && std::regex_search(name, found, pattern)) {
            // The pattern's first group gives the id where it took part in the match; otherwise
            // the whole match does. With "([0-9]+)", "Ann Lee_1001_assignsubmission_file_" has the
            // id "1001".
            id = found.size() > 1 && found[1].matched ? found[1].str() : found[0].str();
            // Platforms put the name first: "Ann Lee_1001_assignsubmission_file_".
            std::string before = found.prefix().str();
            // Trailing spaces, underscores and hyphens are cut, so "Ann Lee_" becomes "Ann Lee". A
            // prefix made only of them gives npos, npos + 1 wraps to 0, all of it is erased, and
            // the folder's name stands in.
            before.erase(before.find_last_not_of(" _-") + 1);
            student = before.empty() ? name : before;
        }
        submissions.push_back({id, student, path.lexically_normal().string(), {}, {}, {}, {}});
    }
    // The map keeps users in string order, and these students come after every folder's.
    // skip_existing leaves a file already gathered in place.
    for (const auto& [user, files] : canvas) {
        const fs::path own = fs::path(gathered) / user;
        fs::create_directories(own, error);
        for (const auto& [from, name] : files) {
            fs::copy_file(from, own / name, fs::copy_options::skip_existing, error);
        }
        // The name shown is the login, the text before the first underscore of that user's first
        // file as listed.
        const std::string login = files.front().first.filename().string();
        submissions.push_back(
            {user, login.substr(0, login.find('_')), own.string(), {}, {}, {}, {}});
    }
    return submissions;
}

RosterClass with_roster(std::vector<Submission> found, const RosterFile& roster,
                        const std::string& class_folder, Unlisted unlisted) {
    RosterClass result;
    // `listed` marks the found submissions a row claimed; `more` collects the students only the
    // roster knows.
    std::vector<bool> listed(found.size(), false);
    std::vector<Submission> more;
    for (const RosterRow& row : roster.rows) {
        std::vector<fs::path> places;
        if (!row.folder.empty()) {
            places = row_folders(row.folder, roster, class_folder);
        }
        std::optional<std::size_t> match;
        // The first match wins. A row with a folder matches a candidate path, or a folder whose
        // last name is what the row gives; only a row without a folder matches by id. Earlier
        // claims are not skipped, so where two rows match one submission, the later row's student
        // stays.
        for (std::size_t i = 0; i < found.size() && !match; ++i) {
            const fs::path folder = found[i].folder.empty() ? fs::path() : normal(found[i].folder);
            const bool by_folder =
                !row.folder.empty() &&
                (std::find(places.begin(), places.end(), folder) != places.end() ||
                 fs::path(found[i].folder).filename() == row.folder);
            const bool by_id = row.folder.empty() && found[i].id == row.id;
            if (by_folder || by_id) {
                match = i;
            }
        }
        // Built from the row, so a match keeps only the found folder, and the found name where the
        // row has none.
        Submission student{row.id, row.name, {}, {}, {}, {}, {}};
        if (match) {
            student.folder = found[*match].folder;
            student.name = row.name.empty() ? found[*match].name : row.name;
            listed[*match] = true;
        } else if (!row.command.empty()) {
            student.command = words_of(row.command, roster, row);
        } else {
            std::error_code error;
            const auto existing =
                std::find_if(places.begin(), places.end(),
                             [&](const fs::path& p) { return fs::is_directory(p, error); });
            // A row's own folder counts only without a class folder; with one, the row has to meet
            // a submission of the class.
            if (existing != places.end() && class_folder.empty()) {
                student.folder = existing->string();
            } else {
                result.rows_without_folder.push_back(who(row));
                // Under skip and error the row is dropped here, and error throws it below with the
                // rest; under grade it stays, its missing text saying why.
                if (unlisted != Unlisted::grade) {
                    continue;
                }
                student.missing = row.folder.empty()
                                      ? "nothing was handed in: no folder of the class is this "
                                        "student's"
                                      : "nothing was handed in: there is no folder " + row.folder;
            }
        }
        if (!row.build.empty()) {
            student.build = words_of(row.build, roster, row);
        }
        if (!row.run.empty()) {
            student.run = words_of(row.run, roster, row);
        }
        // Every branch above sets a folder, a command or a missing text, except a match with a
        // found submission that has no folder.
        if (student.command.empty() && student.folder.empty() && student.missing.empty()) {
            throw std::runtime_error(roster.path + ", line " + std::to_string(row.line) +
                                     ": neither a folder nor a command");
        }
        (match ? found[*match] : more.emplace_back()) = student;
    }
    // Every unclaimed folder is reported, but it is checked only under grade.
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!listed[i]) {
            result.folders_without_row.push_back(fs::path(found[i].folder).filename().string());
        }
        if (listed[i] || unlisted == Unlisted::grade) {
            result.submissions.push_back(std::move(found[i]));
        }
    }
    // The students only the roster knows follow those of the class folder.
    result.submissions.insert(result.submissions.end(), more.begin(), more.end());
    if (unlisted == Unlisted::error &&
        (!result.folders_without_row.empty() || !result.rows_without_folder.empty())) {
        std::string message = "the roster and the class differ (--unlisted error)";
        for (const std::string& folder : result.folders_without_row) {
            message += "\n  no row for the folder " + folder;
        }
        for (const std::string& row : result.rows_without_folder) {
            message += "\n  no folder for " + row;
        }
        throw std::runtime_error(message);
    }
    return result;
}

}  // namespace purrvale::check
