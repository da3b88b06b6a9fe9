/*
 * Lists a submission's source files and reads them. `source_files` walks the folder once, skipping
 * tool folders, hidden files and symbolic links. It sorts what it found by path, lets
 * `later_versions` drop older versions of the same file, and passes on its notices. The
 * `SourceFiles` result then answers `with` for files by extension and `text` for contents, both
 * against its root. `spaced` evens out the blanks of a text.
 */
#include "checker/engine/source_files.hpp"

#include <algorithm>
#include <array>
#include <fstream>

#include "checker/engine/file_versions.hpp"
#include "checker/util/letter_case.hpp"

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// What an IDE, a build or a packer leaves beside the sources.
bool passed_over(const std::string& folder) {
    const std::string name = lower_case(folder);
    static const std::array<std::string, 14> junk{
        "__macosx", "__pycache__", "node_modules", "cmakefiles", "x64",   "x86",    "debug",
        "release",  "bin",         "obj",          "out",        "build", "target", "dist"};
    // Compared in lower case, so "Debug" and "DEBUG" are passed over too, as are any dot folder
    // and any "cmake-build-" folder.
    return std::find(junk.begin(), junk.end(), name) != junk.end() || name.front() == '.' ||
           name.rfind("cmake-build-", 0) == 0;
}

// Folders at depth 12 or more are listed but not entered, and the walk stops once 5000 files are
// found.
constexpr int deepest = 12;
constexpr std::size_t most_files = 5000;

}  // namespace

std::vector<std::string> SourceFiles::with(const std::vector<std::string>& extensions) const {
    std::vector<std::string> found;
    std::copy_if(files.begin(), files.end(), std::back_inserter(found),
                 [&](const std::string& file) {
                     // Extensions match exactly, leading dot and case included: ".c" does not take
                     // "x.C".
                     return std::find(extensions.begin(), extensions.end(),
                                      fs::path(file).extension().string()) != extensions.end();
                 });
    return found;
}

std::string SourceFiles::text(const std::string& file) const {
    constexpr std::uintmax_t largest_source = std::uintmax_t{1} << 20U;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(root / file, error);
    std::ifstream in(root / file, std::ios::binary);
    // At most 1 MiB is read; a size that cannot be read gives an empty text, and a read cut short
    // is trimmed to what arrived.
    std::string text(error ? 0 : static_cast<std::size_t>(std::min(size, largest_source)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

SourceFiles source_files(const fs::path& root) {
    std::vector<SavedFile> found;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(root, fs::directory_options::none, error), end;
         !error && entry != end && found.size() < most_files; entry.increment(error)) {
        const fs::file_status status = entry->symlink_status(error);
        const std::string name = entry->path().filename().string();
        if (fs::is_directory(status)) {
            if (passed_over(name) || entry.depth() >= deepest) {
                entry.disable_recursion_pending();
            }
        } else if (fs::is_regular_file(status) && name.front() != '.') {
            found.push_back({entry->path().lexically_relative(root).generic_string(),
                             entry->last_write_time(error)});
        }
    }
    // Sorting by path gives later_versions, and so the files kept, an order independent of the
    // directory walk.
    std::sort(found.begin(), found.end(),
              [](const SavedFile& a, const SavedFile& b) { return a.path < b.path; });
    KeptVersions kept = later_versions(found);
    SourceFiles sources;
    sources.root = root;
    std::transform(kept.files.begin(), kept.files.end(), std::back_inserter(sources.files),
                   [](const SavedFile& file) { return file.path; });
    sources.notices = std::move(kept.notices);
    return sources;
}

std::string spaced(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank =
            c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        // Each run of blanks becomes one space, and '(' and '=' get a space on each side without
        // doubling: "int  main(void)" gives "int main ( void)" and "a==b" gives "a = = b".
        if (c == '(' || c == '=') {
            out += out.empty() || out.back() == ' ' ? "" : " ";
            out += c;
            out += ' ';
        } else if (!blank) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

}  // namespace purrvale::check
