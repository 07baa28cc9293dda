#pragma once
// A sound file's length as its header states it, without decoding it: what a scan of an archive needs to share
// the files out in parts of about equal work.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The header's length in samples of the card's rate; nothing when the file cannot be opened or its header
// does not tell its length (a stream).
std::optional<uint64_t> announcedCardSamples(const std::string& path);

}  // namespace platform
