#pragma once
// The program's checked use of the DOS file functions. Every storage operation that writes reports failure as
// DOS does (carry set) and also when a write stores fewer bytes than asked, which is how DOS tells of a full
// disk; the caller then ends the program through its file error exit.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/dos/dos_files.hpp"

namespace storage {

// A handle, or nothing when DOS refused.
std::optional<uint16_t> createForWriting(platform::DosFiles& dos, std::string_view path);
std::optional<uint16_t> openExisting(platform::DosFiles& dos, std::string_view path, uint8_t access);

// True when every byte was stored.
bool writeAll(platform::DosFiles& dos, uint16_t handle, std::span<const uint8_t> bytes);

bool closeHandle(platform::DosFiles& dos, uint16_t handle);

// After a failed step: the handle is given back without looking at the result, as DOS itself closes a
// program's files when it ends; the file stays as far as it was written.
void abandonHandle(platform::DosFiles& dos, uint16_t handle);

}  // namespace storage
