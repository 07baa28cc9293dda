#pragma once
// What stands out of the room: a band's level in dB above the room's running noise floor, less a margin for
// the noise's own flicker, kept between 0 and featureCeiling. Both the pattern (from its own 3.0 s) and the
// input (running) are seen this way, so a quieter or louder playing of a sound, or another room's colour,
// changes the features far less than it changes the levels.

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "detector/spectral_front_end.hpp"

namespace detector {

inline constexpr float featureCeiling = 30.0f;  // dB above floor and margin; more says nothing new

// The margin of each band: the flicker of noise's level over a band of few bins is larger (about 5.6 dB over
// one bin, less as the square root of the bins summed), and only what rises above it is sound.
const BandLevels& bandMargins();

// Band levels above a floor: clamp(level - floor - margin, 0, featureCeiling).
BandLevels featuresAbove(const BandLevels& levels, const BandLevels& floor);

// Whether a frame holds nothing at all: every band within 8 dB of silenceLevel, as exact zeros read and the
// last bit's dither (-94 dB at most in a band over a minute of it). No room a microphone hears is that quiet:
// it is a gap in a file.
bool isDigitalSilence(const BandLevels& levels);

// The input's floor, one per band, following the room as it goes. A frame near the floor (below it or less
// than a gate above it) is noise and moves the floor towards itself (falling fast, rising in about a second);
// a louder frame is sound and lifts the floor only slowly (riseDbPerFrame), so a 3 s sound barely lifts it,
// while music or a fan that goes on for a minute becomes the room.
//
// Digital silence is no room: its frames leave the floor as it was, and so does the frame before them, which
// held the zeros in the end of its window (a recording cut off there reads far quieter than its room). After
// a gap the floor starts again as at a file's start, from the first frame wholly after the zeros (the one
// before it, mostly zeros, is passed over): what follows a gap is mostly another recording, whose room the
// floor of the one before says nothing of, and which would otherwise read as sound until the floor had
// climbed to it, a decibel a second.
class NoiseFloor {
 public:
  // The floor after this frame; the first frame (after any digital silence) sets it.
  const BandLevels& update(const BandLevels& levels);
  const BandLevels& floor() const { return floor_; }
  // Whether a frame has set it yet: before, the floor says nothing.
  bool started() const { return started_; }

 private:
  BandLevels floor_{};
  BandLevels beforeLast_{};  // the floor before the last frame's update
  bool started_ = false;
  bool lastSilent_ = false;  // the last frame was digital silence
  bool passOver_ = false;    // the next frame is the first after digital silence
};

// Per column of the frames' levels (a band, a bin), the 20th percentile over the frames: a level the sound of a
// pattern rarely goes under. silenceLevel where there are no frames; `levelsOf(frame)` gives a frame's levels.
template <std::size_t columns, typename Frame, typename LevelsOf>
std::array<float, columns> quietLevels(const std::vector<Frame>& frames, LevelsOf levelsOf) {
  std::array<float, columns> percentile{};
  percentile.fill(silenceLevel);
  if (frames.empty()) return percentile;
  std::vector<float> column(frames.size());
  for (std::size_t k = 0; k < columns; ++k) {
    for (std::size_t j = 0; j < frames.size(); ++j) column[j] = levelsOf(frames[j])[k];
    const auto at = column.begin() + static_cast<std::ptrdiff_t>(column.size() / 5);
    std::nth_element(column.begin(), at, column.end());
    percentile[k] = *at;
  }
  return percentile;
}

// A pattern's floor, from its own frames: per band the 20th percentile of its levels, but never above the
// median of those percentiles over the neighbouring bands, so a tone that lasts the whole 3 s does not count
// as the floor of its band.
BandLevels patternFloor(const std::vector<BandLevels>& frames);

}  // namespace detector
