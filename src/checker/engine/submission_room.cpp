/*
 * Copies a submission's folder into a room folder without following links. It works through open
 * descriptors, each entry looked up relative to its parent folder, so a path is not looked up
 * again by name. Copier walks one tree: folder lists and sorts a folder's names, and one examines
 * each entry and sends it to link, to a nested folder, or to file. Every skip is recorded in the
 * shared RoomCopy as a line for the teacher. The entry and byte counters live in the Copier, so
 * the limits hold across everything copied through one Copier. room_for_command picks the folder
 * of the first word that names something of the caller's and rewrites the words to room paths. It
 * then either copies that folder whole or, when a classmate's words reach into it, copies only
 * this command's named entries one by one.
 */
#include "checker/engine/submission_room.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "checker/util/shown_name.hpp"

// This file is made of the system's own interfaces, and open, openat and fcntl take varargs.
// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)
namespace purrvale::check {
namespace {

namespace fs = std::filesystem;

// An open descriptor, closed when it goes.
class Opened {
public:
    // Takes a result of open as it comes, negative included, so a failed open needs no check
    // before it is wrapped; copy and move are deleted so each descriptor has one owner and is
    // closed once.
    explicit Opened(int fd) : fd_(fd) {}
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    Opened(Opened&&) = delete;
    Opened& operator=(Opened&&) = delete;
    ~Opened() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// 64 KiB: the size of the one reusable read buffer, and the most that one read asks for.
constexpr std::size_t piece = std::size_t{64} * 1024;

// The copy of one tree, with what it has taken so far.
class Copier {
public:
    // Holds references to the limits and the report, so both must outlive the Copier; the buffer
    // is allocated once here and reused for every file.
    Copier(const RoomLimits& limits, RoomCopy& copy)
        : limits_(limits), copy_(copy), buffer_(piece) {}

    // Copies the entries of folder `from` (named `name` in the submission) into `to`.
    // NOLINTNEXTLINE(misc-no-recursion): as deep as the limits allow
    void folder(int from, int to, const std::string& name, int depth) {
        // The stream is made on a duplicate, so closedir closes only the duplicate and `from`,
        // owned by the caller, stays open; if fdopendir fails, the duplicate is closed here by
        // hand.
        const int listed = fcntl(from, F_DUPFD_CLOEXEC, 0);
        DIR* entries = listed < 0 ? nullptr : fdopendir(listed);
        if (entries == nullptr) {
            if (listed >= 0) {
                close(listed);
            }
            copy_.left_out.push_back(shown(name) + " (it could not be read)");
            return;
        }
        // All names are gathered and the stream is closed before any recursion, so at most one
        // listing stream is open at a time, however deep the tree.
        std::vector<std::string> names;
        // Each stream is this thread's own, which readdir allows.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        for (const dirent* entry = readdir(entries); entry != nullptr; entry = readdir(entries)) {
            const std::string listed_name = static_cast<const char*>(entry->d_name);
            if (listed_name != "." && listed_name != "..") {
                names.push_back(listed_name);
            }
        }
        closedir(entries);
        std::sort(names.begin(), names.end());  // the same copy, whatever the order on disk
        for (const std::string& entry : names) {
            // Names are relative to the submission root, whose own name is empty, so its entries
            // get no leading slash: "" and "src" give "src", then "src" and "main.c" give
            // "src/main.c".
            std::string named = name;
            named += name.empty() ? "" : "/";
            named += entry;
            one(from, to, entry, named, depth);
        }
    }

    // Copies entry `entry` of folder `from` (named `name` in the submission) into `to`.
    // NOLINTNEXTLINE(misc-no-recursion): as deep as the limits allow
    void one(int from, int to, const std::string& entry, const std::string& name, int depth) {
        struct stat status {};
        // Looks at the entry itself, not at where a link leads; an entry that vanished since the
        // listing is skipped without a notice and without counting toward the limit.
        if (fstatat(from, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return;  // gone meanwhile
        }
        // Every entry that still exists counts, whether kept or left out; with most_entries at
        // 10000, the 10001st gets the one notice and every later entry is dropped without a line.
        if (++entries_ > limits_.most_entries) {
            if (entries_ == limits_.most_entries + 1) {
                copy_.left_out.push_back(name + " and what follows (more than " +
                                         std::to_string(limits_.most_entries) + " entries)");
            }
            return;
        }
        if (S_ISLNK(status.st_mode) && !limits_.links) {
            copy_.left_out.push_back(name + " (a link)");
        } else if (S_ISLNK(status.st_mode)) {
            link(from, to, entry, name);
        } else if (S_ISDIR(status.st_mode)) {
            // The root's entries are at depth 0, so with deepest at 16 folders are entered at
            // depths 0 to 15, and a folder met at depth 16 is named and skipped, its contents not
            // counted.
            if (depth >= limits_.deepest) {
                copy_.left_out.push_back(name + " (folders deeper than " +
                                         std::to_string(limits_.deepest) + ")");
                return;
            }
            // O_NOFOLLOW with O_DIRECTORY makes the open fail if the entry was swapped for a link
            // or a file after fstatat, so it is reported as unreadable instead of followed.
            const Opened inner(
                openat(from, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.get() < 0 || mkdirat(to, entry.c_str(), 0755) != 0) {
                copy_.left_out.push_back(name + " (it could not be read)");
                return;
            }
            // The new folder is opened by descriptor so that its contents are created relative to
            // it; if this open fails, the empty folder stays and nothing is reported.
            const Opened made(
                openat(to, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (made.get() >= 0) {
                folder(inner.get(), made.get(), name, depth + 1);
            }
        } else if (S_ISREG(status.st_mode)) {
            file(from, to, entry, name, status);
        } else {
            copy_.left_out.push_back(name + " (" + kind_of(status.st_mode) + ")");
        }
    }

private:
    // The root is named "" inside the Copier; this turns it into "." for messages.
    static std::string shown(const std::string& name) { return name.empty() ? "." : name; }

    static std::string kind_of(mode_t mode) {
        if (S_ISFIFO(mode)) {
            return "a FIFO";
        }
        if (S_ISSOCK(mode)) {
            return "a socket";
        }
        // Any kind that is not a link, folder, regular file, FIFO or socket is reported as a
        // device.
        return "a device";
    }

    // A link is copied where it stays inside the submission, read as a path from its folder.
    void link(int from, int to, const std::string& entry, const std::string& name) {
        std::array<char, 4096> target{};
        // readlinkat writes no terminator, so the returned length marks where the text ends.
        const ssize_t length = readlinkat(from, entry.c_str(), target.data(), target.size() - 1);
        if (length < 0) {
            return;
        }
        const std::string text(target.data(), static_cast<std::size_t>(length));
        // The target is resolved from the link's own folder: a link "src/a" to "../lib/b" gives
        // "lib/b", which is inside; a link to "../../x" gives "../x", whose first part is "..", so
        // it goes to links_out. Absolute targets always count as outside.
        const fs::path resolved = (fs::path(name).parent_path() / text).lexically_normal();
        const bool inside =
            !fs::path(text).is_absolute() && !resolved.empty() && *resolved.begin() != "..";
        if (!inside) {
            copy_.links_out.push_back(name + " -> " + text);
            return;
        }
        // The link is made with its own text, not the resolved path, so it resolves the same way
        // within the copy.
        symlinkat(text.c_str(), to, entry.c_str());
    }

    void file(int from, int to, const std::string& entry, const std::string& name,
              const struct stat& status) {
        // The size comes from the fstatat made before opening. A file is left out whole if it
        // alone passes largest_file or would take the running total past most_bytes. The MiB
        // figure rounds down: 64 MiB plus one byte is reported as 64.
        const auto size = static_cast<std::size_t>(status.st_size);
        if (size > limits_.largest_file || bytes_ + size > limits_.most_bytes) {
            copy_.left_out.push_back(name + " (" + std::to_string(size >> 20U) +
                                     " MiB, past what a room holds)");
            return;
        }
        // O_NONBLOCK keeps the open from waiting if a FIFO took the file's place after fstatat;
        // O_EXCL with O_NOFOLLOW on the target means no existing name or link in the room is
        // written through.
        const Opened in(
            openat(from, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        // Only the owner's execute bit carries over, as 0755 or 0644; no other mode bits are
        // copied.
        const mode_t mode = (status.st_mode & S_IXUSR) != 0 ? 0755 : 0644;
        const Opened out(
            openat(to, entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (in.get() < 0 || out.get() < 0) {
            copy_.left_out.push_back(name + " (it could not be read)");
            return;
        }
        // What the file holds now, and never more than it held when it was measured.
        std::size_t left = size;
        while (left > 0) {
            // Reads stop at the measured size, so a file that grows during the copy is cut at that
            // size; a read error, end of file or short write ends it early, and the copy keeps
            // what was written.
            const ssize_t count = read(in.get(), buffer_.data(), std::min(left, piece));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0 ||
                write(out.get(), buffer_.data(), static_cast<std::size_t>(count)) != count) {
                break;
            }
            left -= static_cast<std::size_t>(count);
        }
        // Only the bytes actually copied count toward most_bytes, so a file that shrank leaves
        // room for later ones.
        bytes_ += size - left;
        // Its time goes with it: which of two versions of a file is the later one is told by it.
        const std::array<timespec, 2> times{status.st_atim, status.st_mtim};
        // Sets both access and modification times to the source's, since the order of versions is
        // judged by the modification time.
        futimens(out.get(), times.data());
    }

    const RoomLimits& limits_;
    RoomCopy& copy_;
    std::vector<char> buffer_;  // one piece of a file at a time
    // These counters run across every call made on this Copier, not per folder.
    std::size_t entries_ = 0;
    std::size_t bytes_ = 0;
};

// A path named by a word, made absolute against the working folder, if it names something of
// the caller's that the program would not see otherwise.
std::optional<fs::path> own_path(const std::string& word, const fs::path& working,
                                 const std::vector<std::string>& shown_anyway) {
    if (word.empty()) {
        return std::nullopt;
    }
    // Relative words are joined to the working folder and normalized: working /home/t with the
    // word "sub/../a.out" gives /home/t/a.out.
    const fs::path path =
        (fs::path(word).is_absolute() ? fs::path(word) : working / word).lexically_normal();
    std::error_code error;
    // symlink_status counts a dangling link as existing; a word that names nothing is taken as a
    // plain argument.
    if (!fs::exists(fs::symlink_status(path, error)) || error) {
        return std::nullopt;
    }
    const std::string text = path.string();
    if (within_system_folders(text) || within_any(text, shown_anyway)) {
        return std::nullopt;
    }
    return path;
}

// A folder names itself; a file names its parent, and so does a link, even one to a folder, since
// symlink_status does not follow it.
fs::path folder_of(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error)) ? path : path.parent_path();
}

}  // namespace

RoomCopy copy_into_room(const std::string& from, const std::string& to, const RoomLimits& limits) {
    RoomCopy copy;
    struct stat status {};
    // lstat comes first so that a root which is itself a link is reported in links_out with its
    // target, and nothing is copied.
    if (lstat(from.c_str(), &status) != 0) {
        copy.left_out.emplace_back(". (it could not be read)");
        return copy;
    }
    if (S_ISLNK(status.st_mode)) {
        std::error_code error;
        copy.links_out.push_back(". -> " + fs::read_symlink(from, error).string());
        return copy;
    }
    // O_NOFOLLOW on both guards against a link put in place after lstat; `to` must already exist
    // as a folder.
    const Opened source(open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const Opened target(open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (source.get() < 0 || target.get() < 0) {
        copy.left_out.emplace_back(". (it could not be read)");
        return copy;
    }
    // The root gets the empty name and depth 0, and one Copier serves the whole tree so that its
    // limits add up over all of it.
    Copier(limits, copy).folder(source.get(), target.get(), "", 0);
    return copy;
}

std::string Rooms::make() const {
    std::string made = folder_.make_inside("XXXXXX");
    // Sets the room to 0755 whatever mode it was made with.
    chmod(made.c_str(), 0755);
    return made;
}

std::string room_notice(const RoomCopy& copy) {
    std::string notice;
    // Each non-empty list adds its title and items, with parts joined by "; ": one link and two
    // omissions give "links outside the submission: a -> /x; left out: p (a FIFO), q (a socket)".
    const auto list = [&](const char* what, const std::vector<std::string>& items) {
        if (items.empty()) {
            return;
        }
        notice += notice.empty() ? "" : "; ";
        notice += what;
        for (std::size_t i = 0; i < items.size(); ++i) {
            notice += (i == 0 ? ": " : ", ") + items[i];
        }
    };
    list("links outside the submission", copy.links_out);
    list("left out", copy.left_out);
    return notice;
}

CommandRoom room_for_command(const std::vector<std::string>& words,
                             const std::vector<std::vector<std::string>>& classmates,
                             const std::vector<std::string>& shown_anyway,
                             const std::string& room_folder) {
    std::error_code error;
    // If the working folder cannot be found, `working` is empty and relative words are normalized
    // as written.
    const fs::path working = fs::current_path(error);
    // Runs parallel to words: the absolute path for a word that names something of the caller's,
    // an empty path for any other word.
    std::vector<fs::path> own(words.size());
    std::transform(words.begin(), words.end(), own.begin(), [&](const std::string& word) {
        return own_path(word, working, shown_anyway).value_or(fs::path());
    });
    const auto first =
        std::find_if(own.begin(), own.end(), [](const fs::path& path) { return !path.empty(); });
    CommandRoom made;
    // These defaults stand when no word is the caller's: the words unchanged, the start in
    // /submission, the checker's working folder kept out, and room_folder placed at /submission.
    made.program = words;
    made.room.working_folder = room_submission;
    made.room.kept_out = {working.string()};
    made.room.placed = {{room_folder, room_submission, false}};
    if (first == own.end()) {
        return made;
    }
    // Only the first word of the caller's chooses the folder: for /home/t/alice/main.py it is
    // /home/t/alice.
    const fs::path folder = folder_of(*first);
    // A folder that holds a classmate's files too is not copied whole: only this one's files.
    const bool shared = std::any_of(classmates.begin(), classmates.end(), [&](const auto& other) {
        return std::any_of(other.begin(), other.end(), [&](const std::string& word) {
            const std::optional<fs::path> theirs = own_path(word, working, shown_anyway);
            return theirs && (is_within(theirs->string(), folder.string()) ||
                              is_within(folder.string(), theirs->string()));
        });
    });
    // The Copier, with default limits, is used only in the shared case, where its counters add up
    // over every word copied one by one.
    const RoomLimits limits;
    Copier copier(limits, made.copy);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const fs::path& path = own[i];
        if (path.empty()) {
            continue;
        }
        // Unshared, a word inside the folder becomes its place under /submission:
        // /home/t/alice/src/main.py becomes /submission/src/main.py, and the folder itself becomes
        // /submission; words outside the folder stay as they are.
        if (!shared && is_within(path.string(), folder.string())) {
            const fs::path inside = path.lexically_relative(folder);
            made.program[i] =
                (fs::path(room_submission) / (inside == "." ? fs::path() : inside)).string();
            if (made.program[i].back() == '/') {
                made.program[i].pop_back();
            }
        } else if (shared) {
            // Shared, each named entry is placed by its file name at the room's top; when two
            // words share a file name, the first copy is kept, and a named folder is copied with
            // its contents.
            const std::string name = path.filename().string();
            made.program[i] = (fs::path(room_submission) / name).string();
            const Opened from(open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            const Opened to(open(room_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (from.get() >= 0 && to.get() >= 0 &&
                !fs::exists(fs::symlink_status(fs::path(room_folder) / name, error))) {
                copier.one(from.get(), to.get(), name, name, 0);
            }
        }
    }
    if (!shared) {
        // Unshared, the whole folder is copied once, after all the words are rewritten, and that
        // copy's report becomes the command's.
        made.copy = copy_into_room(folder.string(), room_folder);
    }
    return made;
}

}  // namespace purrvale::check
// NOLINTEND(cppcoreguidelines-pro-type-vararg)
