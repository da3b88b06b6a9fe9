#include "checker/running/visible_folders.hpp"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// Programs need the system's libraries, interpreters and settings; none of them is private.
const std::vector<std::string>& system_folders() {
    static const std::vector<std::string> folders{"/usr",   "/bin",    "/sbin", "/lib", "/lib32",
                                                  "/lib64", "/libx32", "/etc",  "/opt"};
    return folders;
}

bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// `path` made absolute against `base`, without "." or "..", with no link resolved.
std::string absolute_in(const std::string& path, const std::string& base) {
    const fs::path whole = fs::path(path).is_absolute() ? fs::path(path) : fs::path(base) / path;
    std::string text = whole.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// The folder a tool on PATH belongs to: in the caller's home, the folder of the home it lives
// in (a version manager's, say); elsewhere, the folder that holds its bin.
std::string tool_folder(const std::string& entry, const std::string& home) {
    if (!home.empty() && home != "/" && is_within(entry, home) && entry != home) {
        const std::string below = entry.substr(home.size() + 1);
        return home + "/" + below.substr(0, below.find('/'));
    }
    const fs::path path(entry);
    const std::string name = path.filename().string();
    if (name == "bin" || name == "sbin" || name == "shims") {
        return path.parent_path().string();
    }
    return entry;
}

// Every folder to show as it was asked for, links not yet resolved: those that every program
// shares, and those of this program and where it runs.
struct Wanted {
    std::vector<std::string> shared;
    std::vector<std::string> own;
    std::vector<std::string> tools;  // the folders of tools on PATH in the caller's home
};

std::string canonical_or_empty(const std::string& path);

// Whether a PATH folder lies in a folder a room keeps out, as it is named or where it leads.
bool kept_out(const std::string& entry, const ViewRequest& request) {
    if (!request.room) {
        return false;
    }
    const std::string real = canonical_or_empty(entry);
    return std::any_of(
        request.room->kept_out.begin(), request.room->kept_out.end(), [&](const std::string& kept) {
            const std::string real_kept = canonical_or_empty(kept);
            return is_within(entry, kept) ||
                   (!real.empty() && !real_kept.empty() && is_within(real, real_kept));
        });
}

Wanted wanted_folders(const ViewRequest& request) {
    Wanted wanted;
    wanted.shared = system_folders();
    std::istringstream entries(request.path);
    for (std::string entry; std::getline(entries, entry, ':');) {
        if (!entry.empty() && fs::path(entry).is_absolute()) {
            const std::string folder = absolute_in(entry, "/");
            if (kept_out(folder, request)) {
                continue;
            }
            wanted.shared.push_back(folder);
            wanted.shared.push_back(tool_folder(folder, request.home));
            if (!request.home.empty() && request.home != "/" && is_within(folder, request.home) &&
                folder != request.home) {
                wanted.tools.push_back(tool_folder(folder, request.home));
            }
        }
    }
    for (const std::string& folder : request.allowed) {
        wanted.shared.push_back(absolute_in(folder, request.working_folder));
    }
    if (request.room) {
        return wanted;  // the room's own folders are placed, not shown where they are
    }
    wanted.own.push_back(request.working_folder);
    for (const std::string& word : request.program) {
        const std::string path = absolute_in(word, request.working_folder);
        if (!word.empty() && exists(path)) {
            wanted.own.push_back(is_folder(path) ? path : fs::path(path).parent_path().string());
        }
    }
    return wanted;
}

void add_once(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

// Walks `path` from the root and records each link on the way; returns where it leads.
std::string follow(const std::string& path, std::vector<ShownLink>& links) {
    fs::path reached = "/";
    for (const fs::path& part : fs::path(path).relative_path()) {
        const fs::path next = reached / part;
        std::error_code error;
        if (fs::is_symlink(next, error)) {
            const fs::path target = fs::read_symlink(next, error);
            if (error) {
                return {};
            }
            if (std::none_of(links.begin(), links.end(),
                             [&](const ShownLink& link) { return link.path == next.string(); })) {
                links.push_back({next.string(), target.string()});
            }
            reached = fs::canonical(next, error);
            if (error) {
                return {};
            }
        } else {
            reached = next;
        }
    }
    return reached.string();
}

// Whether some folder of `needed` is `path` or lies inside it.
bool holds_any(const std::string& path, const std::vector<std::string>& needed) {
    const std::string& folder = path;
    return std::any_of(needed.begin(), needed.end(),
                       [&](const std::string& inside) { return is_within(inside, folder); });
}

std::string canonical_or_empty(const std::string& path) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    return error ? std::string() : real.string();
}

// The hidden files and folders of the caller's home, where a shown folder holds the home:
// keys, tokens and histories live there. Those a shown tool lives in stay.
void hide_home_secrets(const std::string& home, const std::vector<std::string>& needed,
                       const std::vector<std::string>& shown, FolderView& view) {
    if (home.empty() || home == "/" || !within_any(home, shown)) {
        return;
    }
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(home, error)) {
        if (entry.path().filename().string().front() != '.') {
            continue;
        }
        // A link is covered where it leads, if that is shown at all.
        const std::string path = entry.is_symlink(error) ? canonical_or_empty(entry.path().string())
                                                         : entry.path().string();
        if (!path.empty() && within_any(path, shown) && !holds_any(path, needed)) {
            view.hidden.push_back({path, is_folder(path)});
        }
    }
}

// In a tool's folder in the caller's home (a version manager's, a compiler's), the files that
// are no program and that others may not read, two levels deep: a tool needs what it installed
// for all, and a secret (a registry's token, a key) is a file kept from others.
void hide_tool_secrets(const std::vector<std::string>& tools, FolderView& view) {
    constexpr int levels = 2;
    constexpr std::size_t most_entries = 4096;
    std::size_t looked_at = 0;
    // NOLINTNEXTLINE(misc-no-recursion): as deep as `levels`
    const auto look_into = [&](const fs::path& folder, int level, const auto& again) -> void {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            if (++looked_at > most_entries) {
                return;
            }
            const fs::file_status status = entry.symlink_status(error);
            if (error || fs::is_symlink(status)) {
                continue;
            }
            const fs::perms perms = status.permissions();
            const bool program = (perms & (fs::perms::owner_exec | fs::perms::group_exec |
                                           fs::perms::others_exec)) != fs::perms::none;
            if (fs::is_directory(status)) {
                if (level + 1 < levels) {
                    again(entry.path(), level + 1, again);
                }
            } else if (fs::is_regular_file(status) && !program &&
                       (perms & fs::perms::others_read) == fs::perms::none) {
                view.hidden.push_back({entry.path().string(), false});
            }
        }
    };
    for (const std::string& folder : tools) {
        const std::string real = canonical_or_empty(folder);
        if (!real.empty() && within_any(real, view.shown)) {
            look_into(real, 0, look_into);
        }
    }
}

// A classmate's folder, or where it shares this program's folder, its files.
void hide_classmate(const std::vector<std::string>& classmate, const ViewRequest& request,
                    const std::vector<std::string>& needed, const std::vector<std::string>& shown,
                    FolderView& view) {
    for (const std::string& word : classmate) {
        const std::string path = canonical_or_empty(absolute_in(word, request.working_folder));
        if (word.empty() || path.empty() || !within_any(path, shown)) {
            continue;
        }
        const bool folder = is_folder(path);
        const std::string folder_of = folder ? path : fs::path(path).parent_path().string();
        if (!holds_any(folder_of, needed)) {
            view.hidden.push_back({folder_of, true});
        } else if (!folder && !holds_any(path, needed)) {
            const bool own = std::any_of(
                request.program.begin(), request.program.end(), [&](const std::string& mine) {
                    return canonical_or_empty(absolute_in(mine, request.working_folder)) == path;
                });
            if (!own) {
                view.hidden.push_back({path, false});
            }
        }
    }
}

}  // namespace

bool is_within(const std::string& path, const std::string& folder) {
    if (folder == "/") {
        return !path.empty() && path.front() == '/';
    }
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

bool within_system_folders(const std::string& path) {
    return within_any(path, system_folders());
}

bool within_any(const std::string& path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& folder) { return is_within(path, folder); });
}

FolderView folders_to_show(const ViewRequest& request) {
    FolderView view;
    const Wanted wanted = wanted_folders(request);
    std::vector<std::string> shared;
    std::vector<std::string> needed;
    for (const auto* list : {&wanted.shared, &wanted.own}) {
        for (const std::string& folder : *list) {
            const std::string real = is_folder(folder) ? follow(folder, view.links) : "";
            // The root whole would show everything; its folders are shown one by one instead.
            if (!real.empty() && real != "/") {
                add_once(needed, real);
                if (list == &wanted.shared) {
                    add_once(shared, real);
                }
            }
        }
    }
    for (const std::string& path : needed) {
        const bool inside_another = std::any_of(
            needed.begin(), needed.end(),
            [&](const std::string& folder) { return folder != path && is_within(path, folder); });
        if (!inside_another) {
            view.shown.push_back(path);
        }
    }
    std::sort(view.shown.begin(), view.shown.end());
    // A link inside a shown folder is there already.
    view.links.erase(
        std::remove_if(view.links.begin(), view.links.end(),
                       [&](const ShownLink& link) { return within_any(link.path, view.shown); }),
        view.links.end());
    hide_home_secrets(canonical_or_empty(request.home), needed, view.shown, view);
    for (const std::vector<std::string>& classmate : request.classmates) {
        hide_classmate(classmate, request, needed, view.shown, view);
    }
    // What every program needs is never hidden, whoever else uses it.
    view.hidden.erase(
        std::remove_if(view.hidden.begin(), view.hidden.end(),
                       [&](const HiddenPath& hidden) { return within_any(hidden.path, shared); }),
        view.hidden.end());
    hide_tool_secrets(wanted.tools, view);
    if (request.room) {
        view.placed = request.room->placed;
    }
    return view;
}

}  // namespace purrvale::check
