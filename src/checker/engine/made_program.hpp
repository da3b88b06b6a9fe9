#pragma once

#include <filesystem>
#include <string>

namespace purrvale::check {

// The program a submission's own build made: its path inside the build folder, and for the
// teacher, where it made more than one, which was taken.
struct MadeProgram {
    std::string path;  // empty: it made none
    std::string notice;
};

// The programs in `made_in` of `build_folder` that the build wrote since `started` (an
// executable file of the machine's, or a script with its "#!" line), not a library or an
// object file, nor one of CMake's own, nor a file of `sources` copied there and left as it was.
// Where there are several, the one named "shop", "purrvale" or "main", else the nearest the top,
// else the first by name.
MadeProgram program_made(const std::string& build_folder, const std::string& made_in,
                         const std::string& sources, std::filesystem::file_time_type started);

}  // namespace purrvale::check
