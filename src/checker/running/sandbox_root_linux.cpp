/*
 * Builds the ordered list of mount steps that turns an empty folder into the sandbox's root.
 * Folders and links come first, then empty files and links under /dev and the sandbox's own
 * folders, then read-only binds of shown folders and fixed placements. A detach follows when
 * needed, then one step makes everything so far read-only. Writable binds, devices, terminals and
 * /proc come after that, so they stay writable or sit on top. Covers for hidden paths come last.
 */
#include "checker/running/sandbox_root_linux.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <set>

namespace purrvale::check::sandbox {
namespace {

using Kind = MountStep::Kind;

// The devices a program may open; /dev/tty reaches no terminal, since it has none.
constexpr std::array<const char*, 6> devices{"null", "zero", "full", "random", "urandom", "tty"};

struct Link {
    const char* name;
    const char* target;
};
constexpr std::array<Link, 5> device_links{{{"fd", "/proc/self/fd"},
                                            {"stdin", "/proc/self/fd/0"},
                                            {"stdout", "/proc/self/fd/1"},
                                            {"stderr", "/proc/self/fd/2"},
                                            {"ptmx", "pts/ptmx"}}};

}  // namespace

std::vector<MountStep> root_steps(const FolderView& view, const std::string& root,
                                  const std::vector<std::string>& writable) {
    // The sandbox's own folders are never the caller's.
    const std::vector<std::string> own{"/dev", "/proc", own_folder};
    // Shown folders inside /dev, /proc or the sandbox's own folder are dropped, so the caller's
    // folders never land on the sandbox's own.
    std::vector<std::string> shown;
    std::copy_if(view.shown.begin(), view.shown.end(), std::back_inserter(shown),
                 [&](const std::string& folder) { return !within_any(folder, own); });

    // Folders made in the new root: on the way to each shown folder and link, sorted so that
    // each comes after the folder that holds it.
    std::set<std::string> folders;
    const auto add_way_to = [&](const std::filesystem::path& path) {
        // Adds every ancestor except the top: "/usr/lib/x" adds "/usr/lib" and "/usr", and the
        // loop stops at "/".
        for (std::filesystem::path way = path.parent_path(); way != way.root_path();
             way = way.parent_path()) {
            folders.insert(way.string());
        }
    };
    for (const std::string& folder : shown) {
        add_way_to(folder);
        folders.insert(folder);
    }
    for (const ShownLink& link : view.links) {
        add_way_to(link.path);
    }
    for (const std::string& folder : writable) {
        add_way_to(folder);
        folders.insert(folder);
    }
    for (const Placement& placed : view.placed) {
        add_way_to(placed.target);
        folders.insert(placed.target);
    }
    std::vector<MountStep> steps;
    // The set's sorted order puts each parent first, since "/usr" sorts before "/usr/lib".
    for (const std::string& path : folders) {
        // A folder strictly inside a shown folder is not made, because that folder's bind brings
        // its own contents over it.
        if (!within_any(path, own) &&
            std::none_of(shown.begin(), shown.end(), [&](const std::string& folder) {
                return path != folder && is_within(path, folder);
            })) {
            steps.push_back({Kind::folder, root + path, {}});
        }
    }
    for (const ShownLink& link : view.links) {
        if (!within_any(link.path, own)) {
            steps.push_back({Kind::link, root + link.path, link.target});
        }
    }
    const auto add = [&](const auto& items, const auto& step_for) {
        std::transform(items.begin(), items.end(), std::back_inserter(steps), step_for);
    };
    steps.push_back({Kind::folder, root + "/dev", {}});
    // Each device first gets an empty file to be bound onto; the real device is bound there after
    // the read-only step.
    add(devices, [&](const char* device) {
        return MountStep{Kind::file, root + "/dev/" + device, {}};
    });
    add(device_links, [&](const Link& link) {
        return MountStep{Kind::link, root + "/dev/" + link.name, link.target};
    });
    steps.push_back({Kind::folder, root + "/dev/pts", {}});
    steps.push_back({Kind::folder, root + "/proc", {}});
    steps.push_back({Kind::folder, root + own_folder, {}});
    steps.push_back({Kind::folder, root + home_folder, {}});
    add(shown, [&](const std::string& folder) {
        return MountStep{Kind::bind, root + folder, folder};
    });
    for (const Placement& placed : view.placed) {
        if (!placed.writable) {
            steps.push_back({Kind::bind, root + placed.target, placed.source});
        }
    }
    // A shown folder that holds the new root's own folder brought the new root along inside it.
    if (within_any(root, shown)) {
        // The root seen again inside the new root: root "/r/new" under shown "/r" gives
        // "/r/new/r/new".
        steps.push_back({Kind::detach, root + root, {}});
    }
    // Writable binds, devices, terminals and /proc come after this step, so they are not made
    // read-only with the rest.
    steps.push_back({Kind::read_only, root, {}});
    add(writable, [&](const std::string& folder) {
        return MountStep{Kind::bind_writable, root + folder, folder};
    });
    for (const Placement& placed : view.placed) {
        if (placed.writable) {
            steps.push_back({Kind::bind_writable, root + placed.target, placed.source});
        }
    }
    add(devices, [&](const char* device) {
        return MountStep{Kind::device, root + "/dev/" + device, std::string("/dev/") + device};
    });
    steps.push_back({Kind::terminals, root + "/dev/pts", {}});
    // The source names the /proc/sys path to make read-only.
    steps.push_back({Kind::proc, root + "/proc", root + "/proc/sys"});
    for (const HiddenPath& hidden : view.hidden) {
        // Only a hidden path inside a shown folder can be seen at all, so only those are covered;
        // /dev/null is the source.
        if (within_any(hidden.path, shown) && !within_any(hidden.path, own)) {
            steps.push_back({hidden.folder ? Kind::hide_folder : Kind::hide_file,
                             root + hidden.path, "/dev/null"});
        }
    }
    return steps;
}

}  // namespace purrvale::check::sandbox
