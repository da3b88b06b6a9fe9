#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace purrvale::check {

// A file of a submission, by its path inside it ('/' between folders) and when it was saved.
struct SavedFile {
    std::string path;
    std::filesystem::file_time_type saved;
};

// What keeping one version of each file did: the files kept, in their order, and for the
// teacher a line for each version passed over.
struct KeptVersions {
    std::vector<SavedFile> files;
    std::vector<std::string> notices;
};

// Two versions of one file are never built together: the later one is kept. "shop(1).c",
// "shop (2).c", "shop-final.c" and "shop copy.c" are all versions of "shop.c", in their folder.
// A platform's "(N)" marks a later upload, the higher N the later; otherwise the later time
// saved tells.
KeptVersions later_versions(const std::vector<SavedFile>& files);

}  // namespace purrvale::check
