/*
 * Picks, among files whose names mark them as versions of one another, the one to build and drops
 * the rest. version_parts strips a name of upload numbers like " (2)" and words like "-final" or
 * "_v2", again and again while something comes off. later_versions groups the files by what is
 * left and, in each group of two or more, keeps the newest and adds a notice naming the files it
 * left out. The files it keeps stay in their given order.
 */
#include "checker/engine/file_versions.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "checker/util/letter_case.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// An empty text does not count as digits.
bool all_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// A stem's upload number, "shop (2)" -> 2, taken off it; 0 where it has none.
int take_upload_number(std::string& stem) {
    if (stem.size() < 3 || stem.back() != ')') {
        return 0;
    }
    const std::size_t open = stem.rfind('(');
    // For "shop (2)", `open` is 5 and the size 8, so the digits are substr(6, 1), "2".
    const std::string digits =
        open == std::string::npos ? "" : stem.substr(open + 1, stem.size() - open - 2);
    // A '(' at the start leaves no name. At most four digits keeps std::stoi well inside an int.
    if (open == 0 || !all_digits(digits) || digits.size() > 4) {
        return 0;
    }
    stem.erase(open);
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    return std::stoi(digits);
}

// The words people add to a file's name for a version of it, taken off: "-final", " copy",
// "_v2", " - Copy".
bool take_version_word(std::string& stem) {
    // Compared in lower case, so "Final" and "COPY" count; the cut is made on the original text.
    const std::string low = lower_case(stem);
    for (const char* word : {"final", "copy", "new", "old", "fixed", "latest"}) {
        const std::string suffix = word;
        // At least one character has to precede the separator: "shop-final" becomes "shop", and
        // "-final" stays. Only the first word found comes off per call.
        if (low.size() > suffix.size() + 1 &&
            low.compare(low.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const char before = low[low.size() - suffix.size() - 1];
            if (before == '-' || before == '_' || before == ' ') {
                stem.erase(stem.size() - suffix.size() - 1);
                while (!stem.empty() && (stem.back() == ' ' || stem.back() == '-')) {
                    stem.pop_back();
                }
                return true;
            }
        }
    }
    // "_v2", "-v3", " v10"
    const std::size_t v = low.find_last_of('v');
    // "shop_v2" loses "_v2". The text after the last 'v' has to be digits, so "_v" alone, or a
    // name like "move", is kept.
    if (v != std::string::npos && v > 1 && all_digits(low.substr(v + 1)) &&
        (low[v - 1] == '-' || low[v - 1] == '_' || low[v - 1] == ' ')) {
        stem.erase(v - 1);
        return true;
    }
    return false;
}

// A file's name taken apart: its path without the marks of a version, its upload number, and
// whether a word marked it.
struct Version {
    std::string stem_free;
    int upload = 0;
    bool worded = false;
};

Version version_parts(const std::string& path) {
    const fs::path file(path);
    std::string stem = file.stem().string();
    Version version;
    // Layered marks come off one round at a time: "shop-final (2)" loses " (2)" and then "-final"
    // in one round, and the next round finds nothing.
    for (bool more = true; more && !stem.empty();) {
        const int number = take_upload_number(stem);
        version.upload = std::max(version.upload, number);
        const bool worded = take_version_word(stem);
        version.worded = version.worded || worded;
        more = number != 0 || worded;
    }
    // The folder and the extension stay, so only files in one folder with one extension are
    // grouped together.
    version.stem_free = (file.parent_path() / (stem + file.extension().string())).generic_string();
    return version;
}

}  // namespace

KeptVersions later_versions(const std::vector<SavedFile>& files) {
    // Each file's name taken apart once.
    std::vector<Version> parts(files.size());
    std::transform(files.begin(), files.end(), parts.begin(),
                   [](const SavedFile& file) { return version_parts(file.path); });
    std::map<std::string, std::vector<std::size_t>> by_version;
    for (std::size_t i = 0; i < files.size(); ++i) {
        by_version[parts[i].stem_free].push_back(i);
    }
    std::vector<bool> kept(files.size(), true);
    KeptVersions result;
    for (const auto& [name, versions] : by_version) {
        if (versions.size() < 2) {
            continue;
        }
        // Upload numbers tell only where no version carries a word of its own.
        const bool numbered = std::none_of(versions.begin(), versions.end(),
                                           [&](std::size_t i) { return parts[i].worded; });
        // Orders by upload number, then by save time, then by path, so the choice never depends on
        // input order: "shop (1).cpp" beats "shop.cpp" where no word is present.
        const auto later = [&](std::size_t a, std::size_t b) {
            if (numbered && parts[a].upload != parts[b].upload) {
                return parts[a].upload < parts[b].upload;
            }
            return files[a].saved != files[b].saved ? files[a].saved < files[b].saved
                                                    : files[a].path < files[b].path;
        };
        const std::size_t newest = *std::max_element(versions.begin(), versions.end(), later);
        // The notice credits the numbering only where it actually told the newest apart from
        // another.
        const bool by_number =
            numbered && std::any_of(versions.begin(), versions.end(), [&](std::size_t i) {
                return parts[i].upload != parts[newest].upload;
            });
        std::string others;
        for (const std::size_t i : versions) {
            if (i != newest) {
                kept[i] = false;
                others += (others.empty() ? "" : ", ") + files[i].path;
            }
        }
        result.notices.push_back("built " + files[newest].path + ", not " + others +
                                 (by_number ? ": the platform's numbering marks it the later upload"
                                            : ": versions of one file, and it was saved last"));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (kept[i]) {
            result.files.push_back(files[i]);
        }
    }
    return result;
}

}  // namespace purrvale::check
