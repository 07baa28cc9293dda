/*
 * Turns the results of the DOS file calls into optionals and booleans, so that callers test one
 * value per step; whoever opens a handle also has to close or abandon it.
 */
#include "storage/dos_io.hpp"

namespace storage {

std::optional<uint16_t> createForWriting(platform::DosFiles& dos, std::string_view path) {
  const platform::DosResult result = dos.createFile(path);
  if (!result.ok) return std::nullopt;
  return static_cast<uint16_t>(result.value);
}

std::optional<uint16_t> openExisting(platform::DosFiles& dos, std::string_view path, uint8_t access) {
  const platform::DosResult result = dos.openFile(path, access);
  if (!result.ok) return std::nullopt;
  return static_cast<uint16_t>(result.value);
}

bool writeAll(platform::DosFiles& dos, uint16_t handle, std::span<const uint8_t> bytes) {
  const platform::DosResult result = dos.writeFile(handle, bytes);
  // Both tests are needed: a write of 78 bytes that stores 40 can come back ok, yet counts as
  // failed here.
  return result.ok && result.value == bytes.size();
}

bool closeHandle(platform::DosFiles& dos, uint16_t handle) { return dos.closeFile(handle).ok; }

void abandonHandle(platform::DosFiles& dos, uint16_t handle) { static_cast<void>(dos.closeFile(handle)); }

}  // namespace storage
