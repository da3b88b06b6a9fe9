#pragma once

// What a program run straight from the checker left running once its own process had ended:
// the processes of its group, and any process that still holds its output open.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "checker/running/file_identity.hpp"

namespace purrvale::check {

#if defined(__linux__)
// The command of a process, other than `group`'s own leader and this process, that is in process
// group `group` or holds one of `streams` open; none where there is none. Read from /proc. Only
// processes started after the leader can be either, so only those are read: numbers are given
// out in turn, and only where they have come round again are older ones read too.
std::optional<std::string> process_left(pid_t group, const std::vector<FileIdentity>& streams);
#endif

}  // namespace purrvale::check
