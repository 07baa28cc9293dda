/*
 * Estimates how loud the background is in each band and measures levels against it.
 * NoiseFloor::update follows a stream frame by frame, while patternFloor takes a whole set of
 * frames at once; featuresAbove accepts either result. The running floor depends on the frames
 * before, so update needs each frame once, in stream order.
 */
#include "detector/noise_floor.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace detector {

namespace {

constexpr float gateDb = 6.0f;
constexpr float noiseFollow = 0.05f;       // per frame: about a second to follow the room's noise
constexpr float fallFollow = 0.3f;         // per frame below the floor: a door closing, a fan stopping
constexpr float riseDbPerFrame = 0.04f;    // about 1 dB a second under sound
constexpr int neighbourBands = 3;

BandLevels makeMargins() {
  BandLevels margins{};
  const BandLayout& layout = bandLayout();
  for (std::size_t b = 0; b < bandCount; ++b) {
    const int bins = layout.last[b] - layout.first[b] + 1;
    // One bin gives 11.2 dB, four give 5.6 dB, and from 14 bins on the 3 dB minimum holds.
    margins[b] = std::max(3.0f, 2.0f * 5.6f / std::sqrt(static_cast<float>(bins)));
  }
  return margins;
}

}  // namespace

const BandLevels& bandMargins() {
  static const BandLevels margins = makeMargins();
  return margins;
}

BandLevels featuresAbove(const BandLevels& levels, const BandLevels& floor) {
  const BandLevels& margins = bandMargins();
  BandLevels features{};
  for (std::size_t b = 0; b < bandCount; ++b) {
    features[b] = std::clamp(levels[b] - floor[b] - margins[b], 0.0f, featureCeiling);
  }
  return features;
}

bool isDigitalSilence(const BandLevels& levels) {
  return std::all_of(levels.begin(), levels.end(), [](float level) { return level <= silenceLevel + 8.0f; });
}

const BandLevels& NoiseFloor::update(const BandLevels& levels) {
  if (isDigitalSilence(levels)) {
    // Only the first silent frame undoes the update before it; repeating this later in the gap
    // would change nothing.
    if (!lastSilent_) floor_ = beforeLast_;
    lastSilent_ = true;
    passOver_ = true;
    return floor_;
  }
  lastSilent_ = false;
  // Saved ahead of every change below, so a silent frame coming next can take this frame's update
  // back.
  beforeLast_ = floor_;
  if (passOver_) {
    passOver_ = false;
    started_ = false;
    return floor_;
  }
  if (!started_) {
    floor_ = levels;
    started_ = true;
    return floor_;
  }
  for (std::size_t b = 0; b < bandCount; ++b) {
    // A band 10 dB under its floor pulls it down 3 dB, one 4 dB over lifts it 0.2 dB, one 20 dB
    // over just 0.04 dB.
    const float above = levels[b] - floor_[b];
    if (above < 0.0f) {
      floor_[b] += fallFollow * above;
    } else if (above < gateDb) {
      floor_[b] += noiseFollow * above;
    } else {
      floor_[b] += riseDbPerFrame;
    }
  }
  return floor_;
}

BandLevels patternFloor(const std::vector<BandLevels>& frames) {
  const BandLevels percentile =
      quietLevels<bandCount>(frames, [](const BandLevels& f) -> const BandLevels& { return f; });
  if (frames.empty()) return percentile;
  BandLevels floor{};
  for (int b = 0; b < bandCount; ++b) {
    // A copy, because nth_element reorders it while percentile must stay in band order.
    std::vector<float> around;
    for (int n = std::max(0, b - neighbourBands); n <= std::min(bandCount - 1, b + neighbourBands); ++n) {
      around.push_back(percentile[static_cast<std::size_t>(n)]);
    }
    // Near the edges fewer bands count: band 0 has four, and index 2 takes the upper of the middle
    // two.
    const auto middle = around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2);
    std::nth_element(around.begin(), middle, around.end());
    floor[static_cast<std::size_t>(b)] = std::min(percentile[static_cast<std::size_t>(b)], *middle);
  }
  return floor;
}

}  // namespace detector
