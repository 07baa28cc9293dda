#pragma once
// The patterns a scan compares: read from the program's own pattern files through the program's catalogue and
// file readers, and prepared exactly as the start of comparison mode prepares them, in ascending number order.
// Unlike comparison mode, which stops at the first pattern it cannot accept, the scanner reports every refused
// pattern and goes on with the others.

#include <cstdint>
#include <string>
#include <vector>

#include "matching/bit_strings.hpp"
#include "matching/pattern_preparation.hpp"

namespace scan {

struct ScanPattern {
  uint8_t number = 0;
  std::string remark;                  // UTF-8
  std::vector<uint8_t> remarkBytes;    // the remark as the file holds it, CP866, remarkLength bytes
  std::string created;                 // the creation stamp, UTF-8, trailing blanks cut
  std::vector<int16_t> samples;        // the file's 18432 samples as recorded, for the spectral detector
  matching::PatternMask mask{};
  uint16_t balanceCount = 0;
};

enum class PatternProblemKind : uint8_t {
  missing,     // named with --only, but no valid pattern file (absent, or not 37164 bytes long)
  unreadable,  // listed by the catalogue, but its samples could not be read
  refused,     // outside the acceptance window 8732..9699
};

struct PatternProblem {
  uint8_t number = 0;
  PatternProblemKind kind = PatternProblemKind::missing;
  uint16_t balanceCount = 0;  // for a refused pattern
  std::string remark;         // UTF-8, and
  std::string created;        // the creation stamp, for a refused or unreadable one
};

struct PatternSet {
  bool ok = false;
  // The smoothing filter and the slope coder as the last preparation left them: comparison mode's first
  // block starts from them.
  matching::SmoothingState smoothingAfter;
  matching::SlopeState slopeAfter;
  std::string error;                     // when the directory itself is missing
  std::vector<ScanPattern> patterns;     // accepted, ascending
  std::vector<PatternProblem> problems;  // ascending
};

// Which patterns a scan can use: the slope detector only those within the acceptance window, the spectral
// detector every readable one (its mask is then left empty and never compared).
enum class PatternAcceptance : uint8_t { slope, any };

// `only` empty: every slot 1..255. The directory holds the files pattXXX.wav as the program writes them.
PatternSet loadPatternSet(const std::string& directory, const std::vector<uint8_t>& only,
                          PatternAcceptance acceptance = PatternAcceptance::slope);

}  // namespace scan
