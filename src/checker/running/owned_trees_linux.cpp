#include "checker/running/owned_trees_linux.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

#include "checker/running/program_host.hpp"
#include "checker/running/sandbox_protocol_linux.hpp"

#ifndef SYS_open_tree
#define SYS_open_tree 428
#endif
#ifndef SYS_mount_setattr
#define SYS_mount_setattr 442
#endif

// This file is made of the system's own interfaces, and open and syscall take varargs.
// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)
namespace purrvale::check::sandbox {
namespace {

constexpr unsigned open_tree_clone = 1;               // OPEN_TREE_CLONE
constexpr unsigned at_recursive = 0x8000;             // AT_RECURSIVE
constexpr unsigned at_empty_path = 0x1000;            // AT_EMPTY_PATH
constexpr std::uint64_t attribute_read_only = 0x1;    // MOUNT_ATTR_RDONLY
constexpr std::uint64_t attribute_no_setuid = 0x2;    // MOUNT_ATTR_NOSUID
constexpr std::uint64_t attribute_no_devices = 0x4;   // MOUNT_ATTR_NODEV
constexpr std::uint64_t attribute_id_map = 0x100000;  // MOUNT_ATTR_IDMAP

// The mount_setattr argument, named here since the system's header clashes with <sys/mount.h>.
struct MountAttributes {
    std::uint64_t set = 0;
    std::uint64_t clear = 0;
    std::uint64_t propagation = 0;
    std::uint64_t user_namespace = 0;
};

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

// A user namespace whose map takes root to the programs' user, and nothing else: a mount mapped
// with it shows root's files as that user's, and every other user's as no one's. A child
// enters it and waits while its maps are written, then goes; -1 where it cannot be made.
int make_root_as_programs_user() {
    std::array<int, 2> entered{-1, -1};
    if (pipe2(entered.data(), O_CLOEXEC) != 0) {
        return -1;
    }
    pid_t child = -1;
    const pid_t checker = getpid();
    {
        // A child of a checker with threads: it does nothing but system calls until it goes,
        // and goes with the checker, should the checker end before it has taken the maps.
        const std::lock_guard<std::recursive_mutex> lock(spawn_mutex());
        child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != checker) {
                _exit(0);
            }
            const char done = unshare(CLONE_NEWUSER) == 0 ? 'y' : 'n';
            if (write(entered[1], &done, 1) == 1) {
                pause();
            }
            _exit(0);
        }
    }
    close(entered[1]);
    char done = 'n';
    const bool in_it = child > 0 && read(entered[0], &done, 1) == 1 && done == 'y';
    close(entered[0]);
    int result = -1;
    const std::string process = "/proc/" + std::to_string(child);
    const std::string map = "0 " + std::to_string(unprivileged_user) + " 1\n";
    if (in_it && write_text(process + "/uid_map", map) && write_text(process + "/gid_map", map)) {
        result = open((process + "/ns/user").c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (child > 0) {
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return result;
}

}  // namespace

int tree_owned_by_programs(const std::string& folder) {
    static const int user_namespace = make_root_as_programs_user();
    if (user_namespace < 0) {
        return -1;
    }
    const int tree = static_cast<int>(syscall(SYS_open_tree, AT_FDCWD, folder.c_str(),
                                              open_tree_clone | at_recursive | O_CLOEXEC));
    if (tree < 0) {
        return -1;
    }
    MountAttributes attributes;
    attributes.set =
        attribute_id_map | attribute_read_only | attribute_no_setuid | attribute_no_devices;
    attributes.user_namespace = static_cast<std::uint64_t>(user_namespace);
    if (syscall(SYS_mount_setattr, tree, "", at_empty_path | at_recursive, &attributes,
                sizeof attributes) != 0) {
        close(tree);
        return -1;
    }
    return tree;
}

}  // namespace purrvale::check::sandbox
// NOLINTEND(cppcoreguidelines-pro-type-vararg)
