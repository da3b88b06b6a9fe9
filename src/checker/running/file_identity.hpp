#pragma once

// A file as the system knows it, whatever descriptor or path reaches it.
#include <sys/stat.h>
#include <sys/types.h>

namespace purrvale::check {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
    bool known() const { return inode != 0; }
};

inline FileIdentity identity_of(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return {};
    }
    return {status.st_dev, status.st_ino};
}

}  // namespace purrvale::check
