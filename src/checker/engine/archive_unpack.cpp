#include "checker/engine/archive_unpack.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>

#include "checker/util/program_path.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The archive's name without its extension; empty where it is no archive the checker opens.
std::string archive_stem(const std::string& name) {
    std::string low = name;
    std::transform(low.begin(), low.end(), low.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    const std::array<std::string, 4> extensions{".tar.gz", ".tgz", ".tar", ".zip"};
    const auto* const found =
        std::find_if(extensions.begin(), extensions.end(),
                     [&](const std::string& extension) { return ends_with(low, extension); });
    return found == extensions.end() ? std::string() : name.substr(0, name.size() - found->size());
}

bool is_zip(const std::string& name) {
    std::string low = name;
    std::transform(low.begin(), low.end(), low.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return ends_with(low, ".zip");
}

// What opens the archive, with what the machine has: a tar archive with tar; a zip with
// unzip, else bsdtar, else Python's zipfile.
std::optional<std::vector<std::string>> unpack_command(const std::string& name) {
    if (!is_zip(name)) {
        return std::vector<std::string>{
            "tar", "--no-same-owner", "--no-same-permissions", "-xf", "{archive}", "-C", "{build}"};
    }
    if (on_path("unzip")) {
        return std::vector<std::string>{"unzip", "-q", "-n", "{archive}", "-d", "{build}"};
    }
    if (on_path("bsdtar")) {
        return std::vector<std::string>{"bsdtar", "-xf", "{archive}", "-C", "{build}"};
    }
    if (on_path("python3")) {
        return std::vector<std::string>{"python3", "-m", "zipfile", "-e", "{archive}", "{build}"};
    }
    return std::nullopt;
}

// The archives at the submission's top, or in a folder that is all it holds.
std::vector<fs::path> entries_of(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> entries;
    std::transform(fs::directory_iterator(folder, error), fs::directory_iterator(),
                   std::back_inserter(entries),
                   [](const fs::directory_entry& entry) { return entry.path(); });
    return entries;
}

std::vector<fs::path> archives_in(const std::string& folder) {
    std::error_code error;
    std::vector<fs::path> entries = entries_of(folder);
    if (entries.size() == 1 && fs::is_directory(fs::symlink_status(entries.front(), error))) {
        entries = entries_of(entries.front());
    }
    std::vector<fs::path> archives;
    for (const fs::path& entry : entries) {
        if (fs::is_regular_file(fs::symlink_status(entry, error)) &&
            !archive_stem(entry.filename().string()).empty()) {
            archives.push_back(entry);
        }
    }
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
        const std::string failed = unpack(*command, archive.string(), into.string());
        if (!failed.empty()) {
            std::string notice = name;
            notice += " not unpacked: ";
            notice += failed;
            notices.push_back(notice);
            fs::remove_all(into, error);
            continue;
        }
        fs::path target = archive.parent_path() / archive_stem(name);
        while (fs::exists(fs::symlink_status(target, error))) {
            target += "-unpacked";
        }
        fs::create_directory(target, error);
        RoomLimits limits;
        limits.links = false;
        const RoomCopy copy = copy_into_room(into.string(), target.string(), limits);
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
