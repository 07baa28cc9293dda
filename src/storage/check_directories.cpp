/*
 * Makes and removes the directories that hold the check files, relying on the DOS results to tell
 * what a removal still has to do.
 */
#include "storage/check_directories.hpp"

#include <string>

#include "storage/file_names.hpp"

namespace storage {

void createCheckDirectories(platform::DosFiles& dos, std::span<const uint8_t> comparedPatterns) {
  // The parent comes first, as DOS makes only the last part of a path.
  static_cast<void>(dos.makeDirectory(checksDirectory));
  for (uint8_t patternNumber : comparedPatterns)
    static_cast<void>(dos.makeDirectory(checkDirectoryPath(patternNumber)));
}

bool removeCheckDirectory(platform::DosFiles& dos, uint8_t patternNumber) {
  const std::string directory = checkDirectoryPath(patternNumber);
  const platform::DosResult first = dos.removeDirectory(directory);
  if (first.ok || first.error == platform::DosError::pathNotFound) return true;

  const std::string prefix = directory + "\\";
  platform::DiskTransferArea area;
  // Attribute 0: ordinary files only.
  for (platform::DosResult found = dos.findFirst(prefix + "*.*", 0, area); found.ok; found = dos.findNext(area)) {
    // Giving up here leaves the files deleted so far gone and the directory in place.
    if (!dos.deleteFile(prefix + area.found.name).ok) return false;
  }
  return dos.removeDirectory(directory).ok;
}

}  // namespace storage
