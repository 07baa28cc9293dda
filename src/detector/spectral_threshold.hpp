#pragma once
// A pattern's threshold, from the pattern alone. What a pattern is most easily mistaken for is known from
// the pattern itself: the notes of its strongest pitches (short and long beeps, struck and decaying, in its three
// strongest bands, each at the bin of the pattern's strongest line in that band, else at the band's centre) and
// noise of its own colour, in bursts. The pattern is scored against those decoys; its threshold lies a part
// of the way from the best decoy's score up to a perfect 1, and never below a floor that keeps chance
// matches of a sparse pattern out.

#include <cstdint>
#include <span>
#include <vector>

#include "detector/spectral_template.hpp"

namespace detector {

inline constexpr double thresholdTarget = 0.9;
inline constexpr double decoyClearance = 0.02;
inline constexpr double lowestThreshold = 0.6;
inline constexpr double highestThreshold = 0.97;

// The decoys of a template, one stream of 6144 Hz samples with quiet between them.
std::vector<int16_t> decoysOf(const SpectralTemplate& t);

struct DerivedThreshold {
  double decoyScore = 0.0;  // the best score of the pattern against its decoys
  double threshold = 0.0;   // at the middle sensitivity
};

DerivedThreshold deriveThreshold(const SpectralTemplate& t);

}  // namespace detector
