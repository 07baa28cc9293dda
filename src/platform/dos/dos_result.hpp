#pragma once
// What a DOS function returns: the carry flag clear with a value in AX (and DX), or set with an error code.

#include <cstdint>

namespace platform {

// The DOS error codes the file functions give.
enum class DosError : uint16_t {
  none = 0,
  invalidFunction = 1,    // also an unknown origin for moving the pointer
  fileNotFound = 2,
  pathNotFound = 3,
  tooManyOpenFiles = 4,
  accessDenied = 5,       // read-only file, write-protected directory, a directory where a file is meant
  invalidHandle = 6,
  invalidAccessCode = 12,
  currentDirectory = 16,  // the current directory cannot be removed
  noMoreFiles = 18,
  writeFault = 29,
  readFault = 30,
};

struct DosResult {
  bool ok = true;
  DosError error = DosError::none;
  uint32_t value = 0;  // the handle, the byte count or the new file position, as the function gives

  static constexpr DosResult success(uint32_t value = 0) { return {true, DosError::none, value}; }
  static constexpr DosResult failure(DosError error) { return {false, error, 0}; }
};

}  // namespace platform
