#pragma once
// The check files' directories: "checks" and below it one "checkXXX" per pattern. They are made each time
// comparison mode starts and removed with their files when the pattern is erased or recorded anew.

#include <cstdint>
#include <span>

#include "platform/dos/dos_files.hpp"

namespace storage {

// Makes "checks" and then "checks\checkXXX" for each compared pattern, in list order. Every failure is
// ignored: a directory that is already there is the usual case, and one that cannot be made shows up when a
// check file cannot be written into it.
void createCheckDirectories(platform::DosFiles& dos, std::span<const uint8_t> comparedPatterns);

// Removes "checks\checkXXX" with the ordinary files in it. A directory that is not there (DOS error 3) or that
// goes at the first try (it was empty) needs nothing more; otherwise each file found by "checks\checkXXX\*.*"
// is deleted and the directory removed again. False when a delete or that second removal fails (a read-only
// file, a subdirectory or a file the search does not show).
bool removeCheckDirectory(platform::DosFiles& dos, uint8_t patternNumber);

}  // namespace storage
