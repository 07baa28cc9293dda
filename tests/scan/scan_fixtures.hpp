#pragma once
// What the scanner's tests share: a scratch directory per test, generated sounds (a noise burst recorded as a
// pattern, and inputs with that burst at known places among other sound), pattern files written by the
// program's own writer, and runs of the real orvanne-scan binary.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "matching/pattern_preparation.hpp"
#include "scan/scan_noise.hpp"

namespace scan::testing {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

using Samples = std::vector<int16_t>;
using PatternSamples = std::array<int16_t, matching::patternSamples>;

// 18432 samples of noise: a pattern that the acceptance window takes.
PatternSamples noiseBurst(uint32_t seed);

// Where a burst must start so that its last sample is sample 128 of block `block`: the block whose counts
// hold the alignment of the pattern's end with the burst's end, half a block from either neighbour.
std::size_t burstStartForBlock(uint32_t block);

// `blocks` blocks of background noise with each burst copied in at its start sample.
Samples inputWithBursts(uint32_t blocks, uint32_t backgroundSeed,
                        const std::vector<std::pair<const PatternSamples*, std::size_t>>& bursts);

// Writes "patterns\pattXXX.wav" below `root` with the program's pattern writer; the remark in CP866, the
// creation stamp ("10:12  20 Nov 2001") blank unless given.
void writePatternFile(const std::filesystem::path& root, uint8_t number, const PatternSamples& samples,
                      const std::string& remarkCp866, const std::string& created = "");

// Writes a 16-bit mono WAV at 6144 Hz (taken sample for sample by the decoder).
void writeInput(const std::string& path, const Samples& samples);

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs orvanne-scan with the arguments in the directory `workingDirectory`; its standard output goes to
// `standardOutput` when one is named (as "/dev/full"), its standard input comes from `input` when one is named.
ProgramRun runScanProgram(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory,
                          const std::string& standardOutput = {}, const std::filesystem::path& input = {});

std::vector<std::string> lines(const std::string& text);

}  // namespace scan::testing
