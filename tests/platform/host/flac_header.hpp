#pragma once

// FLAC files whose header no longer tells their length, as some encoders writing to a pipe leave them.

#include <fstream>
#include <string>

namespace platform::testing {

// Clears the stream info's 36-bit total of samples, which ends its first 18 bytes (after "fLaC" and the block's
// head): a reader must then take the file through to its end instead of seeking in it.
inline void forgetFlacLength(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  char packed = 0;
  file.seekg(21);
  file.get(packed);
  const char cleared[5] = {static_cast<char>(packed & 0xF0), 0, 0, 0, 0};
  file.seekp(21);
  file.write(cleared, sizeof cleared);
}

}  // namespace platform::testing
