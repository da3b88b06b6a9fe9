#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace purrvale::check {

// The files of a submission that a build may use, wherever in it they are: an IDE's project
// folders, src/ and include/. Folders of build output, of tools and hidden ones are passed
// over, and so are links. Each file by its path inside the submission, '/' between folders,
// sorted, so that a build is the same each time; only the later of two versions of one file.
struct SourceFiles {
    std::filesystem::path root;
    std::vector<std::string> files;
    std::vector<std::string> notices;  // the versions passed over, a line each

    // The files whose extension is one of these.
    std::vector<std::string> with(const std::vector<std::string>& extensions) const;
    // A file's text, as far as a source file may go.
    std::string text(const std::string& file) const;
};

SourceFiles source_files(const std::filesystem::path& root);

// The text with every run of white space one blank, and blanks around each '(' and '=', so
// that "main (" and "main(" read alike.
std::string spaced(const std::string& text);

}  // namespace purrvale::check
