#pragma once

#include <functional>
#include <string>
#include <vector>

#include "checker/engine/submission_room.hpp"

namespace purrvale::check {

// How an archive's files come out of it: a command, words as a build plan has them ("{dir}" the
// folder that holds the archive, "{build}" the empty folder it unpacks into), run in the sandbox
// as a build step is, able to write there alone. It says why it could not unpack, or nothing.
using Unpacker = std::function<std::string(const std::vector<std::string>& command,
                                           const std::string& folder, const std::string& into)>;

// Whether the submission holds an archive that unpack_archives opens.
bool holds_archive(const std::string& folder);

// The archives of a submission (.zip, .tar, .tar.gz, .tgz) at its top, or in a folder that is
// all it holds, each unpacked by `unpack` into a folder of `scratch` and copied from there into
// `sources` beside it, under the archive's name without its extension, within a room's limits
// and with no link. The archive itself goes. A line for the teacher for each archive.
std::vector<std::string> unpack_archives(const std::string& sources, const std::string& scratch,
                                         const Unpacker& unpack);

}  // namespace purrvale::check
