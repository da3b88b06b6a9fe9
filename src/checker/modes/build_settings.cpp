/*
 * Picks the folder builds go in, and fills from the command line the settings that build
 * submissions, with the folders no build may see.
 */
#include "checker/modes/build_settings.hpp"

#include <chrono>
#include <filesystem>

namespace purrvale::check {

namespace fs = std::filesystem;

BuildsFolder::BuildsFolder(const std::string& given, Leftovers& leftovers) {
    // No folder given: the checker's own temporary one, held in `own_` so that it lasts as long as
    // this object.
    if (given.empty()) {
        own_.emplace("purrvale-builds-XXXXXX", leftovers);
        path_ = own_->path();
    } else {
        // Made where missing, since resolving the canonical path needs it to exist.
        fs::create_directories(given);
        path_ = fs::canonical(given).string();
    }
}

BuildSettings build_settings(const CommandLine& line, const std::string& builds_folder,
                             const Rooms* rooms) {
    BuildSettings settings;
    settings.build = line.build;
    settings.run = line.run;
    settings.builds_folder = builds_folder;
    settings.sandbox = line.options.sandbox;
    // Seconds to whole milliseconds: 2.5 gives 2500.
    settings.time_limit = std::chrono::milliseconds(static_cast<long>(line.build_seconds * 1000));
    settings.rooms = rooms;
    std::error_code error;
    settings.kept_out = {fs::current_path(error).string()};
    for (const std::string& folder : {line.class_folder, line.submission}) {
        if (!folder.empty()) {
            settings.kept_out.push_back(fs::absolute(folder, error).lexically_normal().string());
        }
    }
    return settings;
}

}  // namespace purrvale::check
