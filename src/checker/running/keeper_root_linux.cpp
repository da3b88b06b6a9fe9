// The sandbox's own root. The keeper mounts a memory file system on an empty folder of the
// checker's and takes the steps the checker worked out (root_steps): the folders on the way, the
// links, a bind mount of each shown folder or an id-mapped copy of it made by the checker, all of
// it read-only at once, then the devices, a /dev/pts and a /proc of its own, and empty mounts over
// what is hidden. Then it pivots into that root and lets the caller's go. The programs' home is a
// memory file system of its own in it, as large as the largest file.
#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/keyctl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "checker/running/process_activity_linux.hpp"
#include "checker/running/sandbox_protocol_linux.hpp"
#include "checker/util/folder_entries_linux.hpp"

#ifndef SYS_mount_setattr
#define SYS_mount_setattr 442
#endif
#ifndef SYS_move_mount
#define SYS_move_mount 429
#endif

#include "checker/running/keeper_linux.hpp"

// This file is made of the system's own interfaces, and open, prctl and syscall take varargs.
// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)
namespace purrvale::check::sandbox {

namespace {

constexpr std::uint64_t mount_attribute_read_only = 0x1;   // MOUNT_ATTR_RDONLY
constexpr std::uint64_t mount_attribute_no_setuid = 0x2;   // MOUNT_ATTR_NOSUID
constexpr std::uint64_t mount_attribute_no_devices = 0x4;  // MOUNT_ATTR_NODEV
constexpr unsigned at_recursive = 0x8000;                  // AT_RECURSIVE
constexpr unsigned move_mount_from_empty_path = 0x4;       // MOVE_MOUNT_F_EMPTY_PATH

// The mount_setattr argument, named here since the system's header clashes with <sys/mount.h>.
struct MountAttributes {
    std::uint64_t set = 0;
    std::uint64_t clear = 0;
    std::uint64_t propagation = 0;
    std::uint64_t user_namespace = 0;
};

bool mount_attributes(const char* path, std::uint64_t attributes) {
    MountAttributes change;
    change.set = attributes;
    return syscall(SYS_mount_setattr, AT_FDCWD, path, at_recursive, &change, sizeof change) == 0;
}

bool take_step(const KeeperPlan& plan, const MountStep& step) {
    const char* path = step.path.c_str();
    const char* source = step.source.c_str();
    constexpr unsigned long hidden_flags = MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC;
    switch (step.kind) {
        case MountStep::Kind::folder:
            return mkdir(path, S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) == 0 ||
                   errno == EEXIST;
        case MountStep::Kind::file: {
            const int file = open(path, O_CREAT | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
            return file >= 0 && close(file) == 0;
        }
        case MountStep::Kind::link:
            return symlink(source, path) == 0 || errno == EEXIST;
        case MountStep::Kind::bind:
            return mount(source, path, nullptr, MS_BIND | MS_REC, nullptr) == 0;
        case MountStep::Kind::attach:
            return step.tree < plan.trees.size() &&
                   syscall(SYS_move_mount, plan.trees[step.tree], "", AT_FDCWD, path,
                           move_mount_from_empty_path) == 0 &&
                   close(plan.trees[step.tree]) == 0;
        case MountStep::Kind::bind_writable:
            return mount(source, path, nullptr, MS_BIND, nullptr) == 0 &&
                   mount_attributes(path, mount_attribute_no_setuid | mount_attribute_no_devices);
        case MountStep::Kind::detach:
            // A tree the checker copied before the root was made holds only its empty folder.
            return umount2(path, MNT_DETACH) == 0 || errno == EINVAL;
        case MountStep::Kind::read_only:
            return mount_attributes(path, mount_attribute_read_only | mount_attribute_no_setuid |
                                              mount_attribute_no_devices);
        case MountStep::Kind::device:
            return mount(source, path, nullptr, MS_BIND, nullptr) == 0;
        case MountStep::Kind::hide_folder:
            return mount("tmpfs", path, "tmpfs", hidden_flags, "size=4k,mode=0555") == 0;
        case MountStep::Kind::hide_file:
            return mount(source, path, nullptr, MS_BIND, nullptr) == 0 &&
                   mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | hidden_flags, nullptr) == 0;
        case MountStep::Kind::proc:
            // Processes the program may not look into are not listed: the keeper's command line
            // is the checker's, with every classmate's on it.
            return mount("proc", path, "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") ==
                       0 &&
                   mount(source, source, nullptr, MS_BIND, nullptr) == 0 &&
                   mount(nullptr, source, nullptr,
                         MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                         nullptr) == 0;
        case MountStep::Kind::terminals:
            return mount("devpts", path, "devpts", MS_NOSUID | MS_NOEXEC,
                         "newinstance,ptmxmode=0666,mode=0620") == 0;
    }
    return false;
}

// The sandbox's own root: a memory file system holding only the folders a program may see,
// read-only, its own /dev and /proc, and the home. The caller's root is let go of entirely.
}  // namespace

void make_root(const KeeperPlan& plan) {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        unavailable(plan.socket, "making the mounts private");
    }
    if (mount("tmpfs", plan.root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") !=
        0) {
        unavailable(plan.socket, "making the sandbox's root");
    }
    for (const MountStep& step : plan.steps) {
        if (!take_step(plan, step)) {
            std::array<char, 80> what{};
            const bool named = std::snprintf(what.data(), what.size(), "showing %s",
                                             step.path.c_str() + plan.root.size()) > 0;
            unavailable(plan.socket, named ? what.data() : "showing a folder");
        }
    }
    if (chdir(plan.root.c_str()) != 0 || syscall(SYS_pivot_root, ".", ".") != 0 ||
        umount2(".", MNT_DETACH) != 0) {
        unavailable(plan.socket, "entering the sandbox's root");
    }
    if (chdir(plan.working_folder.c_str()) != 0 && chdir("/") != 0) {
        unavailable(plan.socket, "entering the working folder");
    }
}

// The run's home and temporary folder: memory, as much as the largest file.
bool mount_home(const KeeperPlan& plan) {
    return mount("tmpfs", home_folder, "tmpfs", MS_NOSUID | MS_NODEV, plan.home_options.c_str()) ==
           0;
}

}  // namespace purrvale::check::sandbox
// NOLINTEND(cppcoreguidelines-pro-type-vararg)
