/*
 * Finds the archives in a submission folder, unpacks each through a command the caller runs into a
 * numbered scratch folder, and copies what came out back beside the archive. archive_extension
 * decides which files count and what is cut from their names, unpack_command picks the tool, and
 * archives_in looks at the top level or, when that holds only one folder, inside it.
 * unpack_archives returns one notice per archive, saying it was unpacked or why not, and deletes
 * an archive only once its copy has been made.
 */
#include "checker/engine/archive_unpack.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>

#include "checker/util/letter_case.hpp"
#include "checker/util/program_path.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// The extensions of the archives the checker opens, in any case.
constexpr std::array<std::string_view, 4> archive_extensions{".tar.gz", ".tgz", ".tar", ".zip"};

// The extension of an archive the checker opens, as `name` has it in small letters; empty where
// it is none.
std::string_view archive_extension(const std::string& name) {
    // The name must be longer than the extension, so a file named just ".zip" is not an archive.
    // For "Lab.TAR.GZ" this finds ".tar.gz", so the whole of it is cut from the name later.
    const std::string low = lower_case(name);
    const auto* const found = std::find_if(
        archive_extensions.begin(), archive_extensions.end(), [&](std::string_view extension) {
            return low.size() > extension.size() &&
                   low.compare(low.size() - extension.size(), extension.size(), extension) == 0;
        });
    return found == archive_extensions.end() ? std::string_view() : *found;
}

// What opens the archive, with what the machine has: a tar archive with tar; a zip with
// unzip, else bsdtar, else Python's zipfile.
std::optional<std::vector<std::string>> unpack_command(const std::string& name) {
    const std::string archive = "{dir}/" + name;
    // Every extension except ".zip" is a tar archive; the two flags keep the archive's recorded
    // owners and permissions off the unpacked files.
    if (archive_extension(name) != ".zip") {
        return std::vector<std::string>{
            "tar", "--no-same-owner", "--no-same-permissions", "-xf", archive, "-C", "{build}"};
    }
    if (on_path("unzip")) {
        // -n never overwrites a file that is already there.
        return std::vector<std::string>{"unzip", "-q", "-n", archive, "-d", "{build}"};
    }
    if (on_path("bsdtar")) {
        return std::vector<std::string>{"bsdtar", "-xf", archive, "-C", "{build}"};
    }
    if (on_path("python3")) {
        return std::vector<std::string>{"python3", "-m", "zipfile", "-e", archive, "{build}"};
    }
    // No tool for a zip: unpack_archives notes it and leaves the archive where it is.
    return std::nullopt;
}

std::vector<fs::path> entries_of(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> entries;
    // On an error the iterator is the end iterator, so a folder that cannot be read gives no
    // entries.
    std::transform(fs::directory_iterator(folder, error), fs::directory_iterator(),
                   std::back_inserter(entries),
                   [](const fs::directory_entry& entry) { return entry.path(); });
    return entries;
}

// The archives at the submission's top, or in a folder that is all it holds.
std::vector<fs::path> archives_in(const std::string& folder) {
    std::error_code error;
    std::vector<fs::path> entries = entries_of(folder);
    // symlink_status keeps a link to a folder from counting as the one folder, and only one level
    // is descended.
    if (entries.size() == 1 && fs::is_directory(fs::symlink_status(entries.front(), error))) {
        entries = entries_of(entries.front());
    }
    std::vector<fs::path> archives;
    for (const fs::path& entry : entries) {
        if (fs::is_regular_file(fs::symlink_status(entry, error)) &&
            !archive_extension(entry.filename().string()).empty()) {
            archives.push_back(entry);
        }
    }
    // Sorted, so the scratch numbering and the order of the notices do not depend on the order the
    // folder is listed in.
    std::sort(archives.begin(), archives.end());
    return archives;
}

}  // namespace

bool holds_archive(const std::string& folder) {
    return !archives_in(folder).empty();
}

std::vector<std::string> unpack_archives(const std::string& sources, const std::string& scratch,
                                         const Unpacker& unpack) {
    const std::vector<fs::path> archives = archives_in(sources);
    std::error_code error;
    std::vector<std::string> notices;
    // Counts only archives that get a command, giving archive-1, archive-2 and so on.
    std::size_t number = 0;
    for (const fs::path& archive : archives) {
        const std::string name = archive.filename().string();
        const std::optional<std::vector<std::string>> command = unpack_command(name);
        if (!command) {
            notices.push_back(name + " not unpacked: it needs unzip, which is not on PATH");
            continue;
        }
        const fs::path into = fs::path(scratch) / ("archive-" + std::to_string(++number));
        fs::create_directories(into, error);
        const std::string failed = unpack(*command, archive.parent_path().string(), into.string());
        // On failure the partly filled scratch folder is removed and the archive stays.
        if (!failed.empty()) {
            std::string notice = name;
            notice += " not unpacked: ";
            notice += failed;
            notices.push_back(notice);
            fs::remove_all(into, error);
            continue;
        }
        fs::path target =
            archive.parent_path() / name.substr(0, name.size() - archive_extension(name).size());
        // A name already taken, by a file, folder or link, gets "-unpacked" added until it is
        // free: "lab" becomes "lab-unpacked".
        while (fs::exists(fs::symlink_status(target, error))) {
            target += "-unpacked";
        }
        fs::create_directory(target, error);
        RoomLimits limits;
        limits.links = false;
        const RoomCopy copy = copy_into_room(into.string(), target.string(), limits);
        // The scratch folder and the archive go whatever the copy left out; a non-empty
        // room_notice is added in brackets.
        fs::remove_all(into, error);
        fs::remove(archive, error);
        std::string notice = "unpacked " + name;
        const std::string left = room_notice(copy);
        if (!left.empty()) {
            notice += " (";
            notice += left;
            notice += ")";
        }
        notices.push_back(notice);
    }
    return notices;
}

}  // namespace purrvale::check
