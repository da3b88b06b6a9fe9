#pragma once

// Shown folders as the programs' user owns them. Where the checker runs as root, programs run as
// a user that owns nothing, and could not enter a folder of root's that lets no one else in
// (a course folder in root's home, say), though the checker shows it to them. So each such
// folder is shown as a copy of its mounts in which root's files are that user's: an id-mapped
// mount, read-only. Linux only.
#include <string>

namespace purrvale::check::sandbox {

// A read-only copy of the mounts at `folder`, not yet attached anywhere, in which the files
// that root owns are the programs' user's: a descriptor the sandbox's keeper attaches in its
// root. -1 where the kernel or the folder's file system cannot make one; then the folder is
// shown as it is.
int tree_owned_by_programs(const std::string& folder);

}  // namespace purrvale::check::sandbox
