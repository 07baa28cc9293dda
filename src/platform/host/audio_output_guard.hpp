#pragma once
// The files a run's output recording (--audio-out=file:PATH) must never take the place of: the run's own
// sound inputs, and the program's files in its directory (the log listing.lst, the patterns directory, the
// check files' directories). They are told by the files themselves (device and inode), not by their names,
// so another spelling of the path, another case or a link is found as well.

#include <filesystem>
#include <string>

#include "platform/host/host_options.hpp"

namespace platform {

// Empty when the output may be written; else why not, for standard error before the run (status 2).
// `programDirectory` is the directory the program runs in (DOS's current directory).
std::string refusedAudioOut(const HostOptions& options, const std::filesystem::path& programDirectory);

}  // namespace platform
