#include "detector/spectral_front_end.hpp"

#include "detector/noise_floor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace detector {
namespace {

std::vector<int16_t> sine(double frequency, double amplitude, std::size_t count) {
  std::vector<int16_t> s(count);
  for (std::size_t n = 0; n < count; ++n) {
    s[n] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * std::numbers::pi * frequency * n / 6144.0)));
  }
  return s;
}

TEST(SpectralFrontEnd, BandsCoverTheRangeWithoutGapsOrOverlaps) {
  const BandLayout& layout = bandLayout();
  EXPECT_EQ(layout.first[0], 13);  // 150 Hz over bins of 12 Hz, rounded
  for (std::size_t b = 1; b < bandCount; ++b) EXPECT_EQ(layout.first[b], layout.last[b - 1] + 1);
  EXPECT_EQ(layout.last[bandCount - 1], 249);  // the bin below 3000 Hz
  for (int b = 0; b < bandCount; ++b) {
    EXPECT_GE(bandCentre(b), 6144.0 / 512 * (layout.first[static_cast<std::size_t>(b)] - 0.5));
    EXPECT_LE(bandCentre(b), 6144.0 / 512 * (layout.last[static_cast<std::size_t>(b)] + 0.5));
  }
}

TEST(SpectralFrontEnd, ReadsAToneInItsOwnBandAtItsLevel) {
  // 20·log10(A) in the tone's band for a sine of amplitude A; the main lobe of a Hann window is 4 bins wide, so
  // bands three away hold only its far side lobes.
  for (const int band : {8, 16, 28}) {
    for (const double amplitude : {1.0, 0.1, 0.01}) {
      SCOPED_TRACE(testing::Message() << "band " << band << ", amplitude " << amplitude);
      const std::vector<BandLevels> frames = bandLevelsOf(sine(bandCentre(band), amplitude, 6144));
      ASSERT_EQ(frames.size(), (6144u - 512u) / 256u + 1u);
      const BandLevels& f = frames.back();
      EXPECT_NEAR(f[static_cast<std::size_t>(band)], 20.0 * std::log10(amplitude), 0.3);
      for (int other = 0; other < bandCount; ++other) {
        if (std::abs(other - band) >= 3) {
          EXPECT_LT(f[static_cast<std::size_t>(other)], 20.0 * std::log10(amplitude) - 50.0);
        }
      }
    }
  }
}

TEST(SpectralFrontEnd, ReadsSilenceAsTheSilenceLevel) {
  const std::vector<BandLevels> frames = bandLevelsOf(std::vector<int16_t>(2048, 0));
  ASSERT_EQ(frames.size(), 7u);
  for (const BandLevels& f : frames) {
    for (const float level : f) EXPECT_NEAR(level, silenceLevel, 0.01);
  }
}

TEST(SpectralFrontEnd, GivesTheSameFramesWhateverTheBlocks) {
  const std::vector<int16_t> s = sine(700.0, 0.5, 5000);
  const std::vector<SpectralFrame> whole = spectraOf(s);
  SpectralFrontEnd frontEnd;
  std::vector<SpectralFrame> pieces;
  EXPECT_EQ(frontEnd.nextFrameEnd(), 512);
  std::size_t at = 0;
  for (const std::size_t size : {1u, 255u, 256u, 511u, 1000u, 2977u}) {
    frontEnd.feed(std::span(s).subspan(at, size), pieces);
    at += size;
  }
  ASSERT_EQ(at, s.size());
  ASSERT_EQ(pieces.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(pieces[i], whole[i]);
  EXPECT_EQ(frontEnd.nextFrameEnd(), 512 + 256 * static_cast<int64_t>(whole.size()));
}

TEST(NoiseFloor, AGapOfZerosLeavesTheFloorAndTheRecordingAfterItStartsItAgain) {
  // A room at -50 dBFS, cut off mid-frame into zeros, then another recording's room 20 dB louder.
  std::mt19937 random(3);
  const auto roomOf = [&](std::size_t count, double rms) {
    std::normal_distribution<double> noise(0.0, rms * 32767.0);
    std::vector<int16_t> s(count);
    for (int16_t& v : s) v = static_cast<int16_t>(std::lround(noise(random)));
    return s;
  };
  std::vector<int16_t> samples = roomOf(6144 + 100, 0.003);
  const std::size_t cut = samples.size();
  samples.resize(cut + 3 * 6144, 0);
  const std::vector<int16_t> louder = roomOf(6144, 0.03);
  samples.insert(samples.end(), louder.begin(), louder.end());
  const std::vector<BandLevels> frames = bandLevelsOf(samples);
  NoiseFloor floor;
  BandLevels beforeCut{};
  const auto gapEnd = static_cast<int64_t>(cut + 3 * 6144);
  for (std::size_t j = 0; j < frames.size(); ++j) {
    const int64_t frameEnd = 512 + 256 * static_cast<int64_t>(j);
    floor.update(frames[j]);
    // The frames with at least half their window before the cut still hear the room; the one after them, with
    // a few samples of it at its start, reads far quieter, and is taken back when the zeros show it was cut off.
    if (frameEnd <= static_cast<int64_t>(cut) + 256) beforeCut = floor.floor();
    if (frameEnd - 512 >= static_cast<int64_t>(cut) && frameEnd <= gapEnd) {
      ASSERT_EQ(floor.floor(), beforeCut) << j;
    }
  }
  EXPECT_TRUE(isDigitalSilence(frames[(cut + 6144) / 256]));
  EXPECT_FALSE(isDigitalSilence(frames[0]));
  // A second after the gap the floor stands at the new room (a few dB under it, as the flicker keeps it), not
  // 20 dB under it, where it would climb a decibel a second.
  BandLevels louderRoom = bandLevelsOf(louder).back();
  for (std::size_t b = 0; b < bandCount; ++b) {
    EXPECT_GT(floor.floor()[b], beforeCut[b] + 12.0f) << b;
    EXPECT_LT(floor.floor()[b], louderRoom[b] + 8.0f) << b;
  }
}

}  // namespace
}  // namespace detector
