#pragma once
// Check files of a scan: at each coincidence the 3.0 s of input before it, as the capture ring held it at the
// end of the block, written by the program's own check-file writer in the program's format (37164 bytes).
// Each pattern has its directory "checkXXX" inside the chosen directory, as below "checks" in the program; a
// file is named after the recording and the time in it, "night-0h01m23.456s.wav", so coincidences never
// overwrite each other the way the program's per-minute names do.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_files.hpp"
#include "scan/conditioned_input.hpp"

namespace scan {

struct CheckFiles {
  std::unique_ptr<platform::DosFiles> dos;
  std::vector<bool> directoryMade = std::vector<bool>(256, false);
};

// Makes the directory when it is missing; false (with the reason) when it cannot be used.
bool openCheckFiles(const std::string& directory, CheckFiles& files, std::string& error);

// One name stem per recording: its file name without the extension, made unique among the recordings of the
// scan by "~2", "~3", ... so that two recordings of the same name keep their check files apart.
std::vector<std::string> checkFileStems(const std::vector<std::string>& files);

// "checkXXX\<stem>-<h>h<mm>m<ss.mmm>s.wav", the time being the end of the block.
std::string checkFilePath(uint8_t patternNumber, const std::string& stem, uint64_t milliseconds);

// Writes the check file of a coincidence of pattern n at the end of block `block`; false when the program's
// writer reports a failed DOS step or a short write.
bool writeScanCheckFile(CheckFiles& files, const ConditionedInput& input, uint32_t block, uint8_t patternNumber,
                        const std::string& stem);

}  // namespace scan
