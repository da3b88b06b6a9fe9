/*
 * Finds the program a submission's build produced. It walks the output folder once and keeps only
 * new executable files that start the way a program does, then ranks what is left. The helper
 * `runs` screens a file by its first bytes and `library` screens it by its name. `program_made`
 * adds the time and copy tests to these, then sorts the survivors. No state is shared between
 * calls.
 */
#include "checker/engine/made_program.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <vector>

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// A file that runs: by what it starts with, as the system tells it.
bool runs(const fs::path& file) {
    std::array<char, 4> start{};
    std::ifstream in(file, std::ios::binary);
    in.read(start.data(), start.size());
    // Only four bytes are read; a file shorter than two bytes cannot hold "#!" and is refused.
    if (in.gcount() < 2) {
        return false;
    }
    const std::string head(start.data(), static_cast<std::size_t>(in.gcount()));
    const std::array<const char*, 4> mach{"\xfe\xed\xfa\xce", "\xfe\xed\xfa\xcf",
                                          "\xce\xfa\xed\xfe", "\xcf\xfa\xed\xfe"};
    // A file of two or three bytes can pass only by its "#!"; the ELF start and the four starts in
    // mach must equal head whole, so they need all four bytes read.
    return head.rfind("#!", 0) == 0 ||
           head ==
               "\x7f"
               "ELF" ||
           std::any_of(mach.begin(), mach.end(), [&](const char* magic) { return head == magic; });
}

bool library(const std::string& name) {
    // ".so" matches anywhere, so "libx.so.1" counts, but ".o" and ".a" match only at the end; the
    // size check keeps compare inside the name.
    return name.find(".so") != std::string::npos || name.find(".dylib") != std::string::npos ||
           (name.size() > 2 && (name.compare(name.size() - 2, 2, ".o") == 0 ||
                                name.compare(name.size() - 2, 2, ".a") == 0));
}

}  // namespace

MadeProgram program_made(const std::string& build_folder, const std::string& made_in,
                         const std::string& sources, fs::file_time_type started) {
    // A file's time is the kernel's coarse clock, which may be a little behind this one.
    const fs::file_time_type since = started - std::chrono::seconds(1);
    const fs::path top = fs::path(build_folder) / made_in;
    std::vector<std::string> made;
    std::error_code error;
    // An error from opening, stepping or reading an entry's status ends the walk with what was
    // found so far.
    for (fs::recursive_directory_iterator entry(top, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const fs::file_status status = entry->symlink_status(error);
        if (fs::is_directory(status)) {
            if (name == "CMakeFiles" || name.front() == '.') {
                entry.disable_recursion_pending();
            }
            continue;
        }
        const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
        const fs::file_time_type written = entry->last_write_time(error);
        // A file of the submission's own, copied with its time and left as it was, is not
        // what the build made, however new.
        const fs::path own = fs::path(sources) / entry->path().lexically_relative(top);
        std::error_code missing;
        // Where the own file is absent, missing is set and the file counts as not copied, whatever
        // the times say.
        const bool copied = fs::last_write_time(own, missing) == written && !missing;
        if (fs::is_regular_file(status) && executable && !library(name) && written >= since &&
            !copied && runs(entry->path())) {
            // Kept relative to build_folder with '/' between folders, which the depth count below
            // relies on.
            made.push_back(entry->path().lexically_relative(build_folder).generic_string());
        }
    }
    MadeProgram program;
    if (made.empty()) {
        return program;
    }
    const auto depth = [](const std::string& path) {
        return std::count(path.begin(), path.end(), '/');
    };
    const auto named = [](const std::string& path) {
        const std::string stem = fs::path(path).stem().string();
        return stem == "shop" || stem == "purrvale" || stem == "main";
    };
    // "out/bin/tool" and "out/main" put "out/main" first by its stem; "out/a/x" and "out/y" put
    // "out/y" first by depth; a tie in both goes by name.
    std::sort(made.begin(), made.end(), [&](const std::string& a, const std::string& b) {
        if (named(a) != named(b)) {
            return named(a);
        }
        return depth(a) != depth(b) ? depth(a) < depth(b) : a < b;
    });
    program.path = made.front();
    if (made.size() > 1) {
        // With made_in "out" and three made, "out/main" gives "ran main, the first of the 3
        // programs its build made".
        const fs::path inside = fs::path(made.front()).lexically_relative(made_in);
        program.notice = "ran " + inside.generic_string() + ", the first of the " +
                         std::to_string(made.size()) + " programs its build made";
    }
    return program;
}

}  // namespace purrvale::check
