#pragma once

#include <functional>
#include <string>
#include <vector>

#include "checker/engine/submission_room.hpp"

namespace purrvale::check {

// How an archive's files come out of it: a command, in which "{archive}" is the archive and
// "{build}" the empty folder it unpacks into, run in the sandbox, which may write only there.
// It says why it could not unpack, or nothing.
using Unpacker = std::function<std::string(const std::vector<std::string>& command,
                                           const std::string& archive, const std::string& into)>;

// Whether the submission holds an archive that unpack_archives opens.
bool holds_archive(const std::string& folder);

// The archives of a submission (.zip, .tar, .tar.gz, .tgz) at its top, or in a folder that is
// all it holds, each unpacked by `unpack` into a folder of `scratch` and copied from there into
// `sources` beside it, under the archive's name without its extension, within a room's limits
// and with no link. The archive itself goes. A line for the teacher for each archive.
std::vector<std::string> unpack_archives(const std::string& sources, const std::string& scratch,
                                         const Unpacker& unpack);

}  // namespace purrvale::check
