#pragma once

// A submission in a room of its own. Its files are copied into a folder of the checker's, and a
// build and its runs see that copy at /submission, read-only, and its own build folder at
// /build, and nothing else of the teacher's: not the folder the checker started in, nor the
// class's, the roster, the reports or a classmate. A room holds only its own files, so it costs
// the same however large the class is, and the copy is at a path that names no one, so no
// listing and no /proc file tells a classmate's name or the teacher's folders.
//
// The copy follows no link: a link that stays inside the submission is copied as a link, one
// that leads outside it is not, and is named for the teacher. It reads each file a piece at a
// time, so the checker stays small whatever a file holds, and leaves out what is past its limits
// (a file larger than a program may write, more than a build may hold), and what is no file or
// folder (a FIFO, a socket, a device).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "checker/running/leftovers.hpp"
#include "checker/running/visible_folders.hpp"

namespace purrvale::check {

// Where a room's folders are, in the sandbox.
constexpr const char* room_submission = "/submission";
constexpr const char* room_build = "/build";

struct RoomLimits {
    std::size_t largest_file = std::size_t{64} << 20U;
    std::size_t most_bytes = std::size_t{256} << 20U;
    std::size_t most_entries = 10000;
    int deepest = 16;
    bool links = true;  // links that stay inside are copied; false: none is
};

// What a copy into a room did.
struct RoomCopy {
    // Links that lead outside the submission, or the submission's folder itself where it is a
    // link: "name -> target", each name relative to the submission.
    std::vector<std::string> links_out;
    // What was left out, with why: "name (a FIFO)".
    std::vector<std::string> left_out;
};

// Copies the files of folder `from` into `to`, an empty folder, as above.
RoomCopy copy_into_room(const std::string& from, const std::string& to,
                        const RoomLimits& limits = {});

// The rooms of a class, each a folder of their own in one temporary folder of the checker's,
// removed at the end or at an interrupt.
class Rooms {
public:
    explicit Rooms(Leftovers& leftovers) : folder_("purrvale-rooms-XXXXXX", leftovers) {}

    // A new empty room's folder, named by no one.
    std::string make() const;

private:
    TemporaryFolder folder_;
};

// A notice for the teacher of what a copy left out; empty where it left out nothing. It names
// the submission's files as they are: whoever shows it shows them escaped.
std::string room_notice(const RoomCopy& copy);

// The room of a program of a class given as a command line: the folder of the first word that
// names a file or folder of the caller's (not one of the system's, not one on PATH, not one
// allowed), copied into `room_folder`; or, where a classmate's command names a file in that
// folder too, the files its own words name, each by itself. The words that name what was copied
// name it in the room, where the program starts.
struct CommandRoom {
    std::vector<std::string> program;
    Room room;
    RoomCopy copy;
};
CommandRoom room_for_command(const std::vector<std::string>& words,
                             const std::vector<std::vector<std::string>>& classmates,
                             const std::vector<std::string>& shown_anyway,
                             const std::string& room_folder);

}  // namespace purrvale::check
