#pragma once
// Files the host opens before the machine starts (a key script, read whole; a sound file for an input) must
// be plain files: a pipe would make the run wait for a writer, or for an end that never comes, before
// anything is shown; a device such as /dev/zero never ends at all.

#include <optional>
#include <string>

namespace platform {

// What the path is when it is there but no plain file ("a pipe", "a directory", "a device", "a socket");
// nothing for a plain file or a path that is not there (its reader says so in its own words).
std::optional<std::string> notAPlainFile(const std::string& path);

}  // namespace platform
