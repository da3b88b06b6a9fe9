#pragma once

// How the sandbox's own root is made from the folders a program may see. Linux only.
#include <string>
#include <vector>

#include "checker/running/sandbox_protocol_linux.hpp"
#include "checker/running/visible_folders.hpp"

namespace purrvale::check::sandbox {

// The steps that make a root under `root` (an empty folder) holding the view's folders and
// links, read-only, what it hides covered, a /dev of a few devices and terminals of its own,
// the process namespace's /proc, and a folder for the home. The `writable` folders are shown
// writable.
std::vector<MountStep> root_steps(const FolderView& view, const std::string& root,
                                  const std::vector<std::string>& writable = {});

}  // namespace purrvale::check::sandbox
