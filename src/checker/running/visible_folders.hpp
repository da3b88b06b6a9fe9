#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker/model/sandbox_settings.hpp"

namespace purrvale::check {

// What a sandboxed program is asked to run with, and where: all that decides what it may see.
struct ViewRequest {
    std::vector<std::string> program;                  // the command line it runs
    std::vector<std::string> allowed;                  // folders shown besides (--allow)
    std::vector<std::vector<std::string>> classmates;  // the other programs of a class
    std::string working_folder;                        // where the checker was started
    std::string home;                                  // the caller's home
    std::string path;                                  // the caller's PATH
    // In a room of its own, the program sees its room, and neither the working folder nor the
    // folders its command names.
    std::optional<Room> room;
};

// A path shown in the sandbox as a link, as it is outside.
struct ShownLink {
    std::string path;
    std::string target;
};

// A path inside a shown folder that is covered with nothing.
struct HiddenPath {
    std::string path;
    bool folder = true;
};

// The folders a program sees, read-only: each one whole, none inside another. The links on
// the way to them are shown as links, and what lies inside them that it must not see is hidden.
struct FolderView {
    std::vector<std::string> shown;
    std::vector<ShownLink> links;
    std::vector<HiddenPath> hidden;
    std::vector<Placement> placed;  // a room's folders
};

// The system's folders, the working folder, the folders of the program and of each argument
// that names a file, the folders on PATH with the tool each belongs to, and those allowed. In
// the caller's home only the hidden files and folders that a shown tool lives in are shown,
// and of a tool's folder there no file that is no program and that others may not read: a
// tool needs what it installed for all, and a secret is a file kept from others. Of a classmate,
// neither folder nor files. In a room, the room's folders instead of the working folder and the
// program's.
FolderView folders_to_show(const ViewRequest& request);

// Whether `path` is one of the system's folders (/usr, /etc, ...) or lies inside one: what every
// program shares, and none of it private.
bool within_system_folders(const std::string& path);

// Whether `path` is `folder` or lies inside it; both absolute and without "." or "..".
bool is_within(const std::string& path, const std::string& folder);

// Whether `path` is one of the folders or lies inside one.
bool within_any(const std::string& path, const std::vector<std::string>& folders);

}  // namespace purrvale::check
