#include "detector/fine_check.hpp"

#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace detector {
namespace {

constexpr double binHz = 6144.0 / 512;

// A steady sine from `from` to `to` seconds in `seconds` of white noise (-80 dBFS unless told), 16-bit.
std::vector<int16_t> toneIn(double seconds, double frequency, double amplitude, double from, double to,
                            double noise = 1e-4) {
  std::mt19937 random(5);
  std::normal_distribution<double> hiss(0.0, noise);
  std::vector<int16_t> s(static_cast<std::size_t>(seconds * 6144));
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = static_cast<double>(n) / 6144;
    const double tone = t >= from && t < to ? amplitude * std::sin(2 * std::numbers::pi * frequency * t) : 0.0;
    s[n] = static_cast<int16_t>(std::lround(32767.0 * (tone + hiss(random))));
  }
  return s;
}

TEST(FineCheck, ReadsABinCentredToneInItsMainLobe) {
  // Amplitude 0.5 (-6.02 dB) on bin 40: -1.76 dB less in its bin, -7.78 dB less beside it, nothing three away.
  const std::vector<SpectralFrame> frames = spectraOf(toneIn(0.5, 40 * binHz, 0.5, 0.0, 1.0));
  const BinLevels& bins = frames.back().bins;
  EXPECT_NEAR(bins[40], -6.02 - 1.76, 0.05);
  EXPECT_NEAR(bins[39], -6.02 - 7.78, 0.05);
  EXPECT_NEAR(bins[41], -6.02 - 7.78, 0.05);
  EXPECT_LT(bins[43], -60.0);
  EXPECT_GT(salienceOf(bins)[40], 50.0f);
}

TEST(FineCheck, SalienceIsALevelOverTheMeanOfTheBinsThreeAway) {
  BinLevels levels{};
  levels.fill(-60.0f);
  levels[50] = -20.0f;
  levels[100] = -30.0f;
  levels[106] = -40.0f;
  const BinLevels s = salienceOf(levels);
  EXPECT_FLOAT_EQ(s[50], 40.0f);
  EXPECT_FLOAT_EQ(s[47], -20.0f);  // beside a peak, three bins away: below its surroundings
  EXPECT_FLOAT_EQ(s[51], 0.0f);
  EXPECT_FLOAT_EQ(s[103], -60.0f + 35.0f);  // between two peaks
  EXPECT_FLOAT_EQ(s[100], -30.0f - 0.5f * (-60.0f - 60.0f));
  EXPECT_FLOAT_EQ(s[0], 0.0f);  // no bins three below: no salience
  EXPECT_FLOAT_EQ(s[binCount - 1], 0.0f);
}

TEST(FineCheck, APatternsLinesAreItsLastingPartials) {
  // A tone of 1 s in 3 s: lines at its bin in the frames it plays, nowhere else.
  const FineTemplate tone = makeFineTemplate(toneIn(3.0, 60 * binHz, 0.3, 0.5, 1.5));
  ASSERT_GE(tone.cells.size(), 18u);
  for (const FineCell& c : tone.cells) {
    EXPECT_EQ(c.bins[pitchScales / 2], 60);
    EXPECT_EQ(c.bins[0], std::lround(60 * 0.98));
    EXPECT_EQ(c.bins[pitchScales - 1], std::lround(60 * 1.02));
    EXPECT_GE(c.frame * 256 + 512, 0.5 * 6144);
    EXPECT_LE(c.frame * 256, 1.5 * 6144);
    EXPECT_GT(c.weight, 0.0f);
    EXPECT_LE(c.weight, salienceCap);
  }
  EXPECT_EQ(tone.segmentStarts[0], 0u);
  EXPECT_EQ(tone.segmentStarts[templateSegments], tone.cells.size());
  // Over a room's noise 30 dB under the tone in its bin, the noise's chance peaks, some as salient as a line
  // and lasting by chance, are no lines: they do not stand far enough above the bin's floor.
  const FineTemplate noisy = makeFineTemplate(toneIn(3.0, 60 * binHz, 0.03, 0.5, 1.5, 0.01));
  ASSERT_GE(noisy.cells.size(), 18u);
  for (const FineCell& c : noisy.cells) EXPECT_EQ(c.bins[pitchScales / 2], 60);
  // Noise has chance peaks, but none that lasts; a click lasts no frame.
  EXPECT_TRUE(makeFineTemplate(toneIn(3.0, 0.0, 0.0, 0.0, 0.0)).cells.empty());
  std::vector<int16_t> click(18432, 0);
  click[9000] = 20000;
  EXPECT_TRUE(makeFineTemplate(click).cells.empty());
}

// The fine score of `pattern` against `input`, whose frames are the window and one more either side.
FineHistory::Score scoreOf(const FineTemplate& pattern, const std::vector<int16_t>& input, double gain) {
  const std::vector<SpectralFrame> frames = spectraOf(input);
  FineHistory history(static_cast<int>(frames.size()) - 2);
  for (const SpectralFrame& f : frames) history.push(f.bins);
  BandLevels noise{};
  noise.fill(-110.0f);
  return history.score(pattern, gain, noise);
}

TEST(FineCheck, HoldsTheLinesAtTheirPitchWithinTwoPercentAndWhereTheyRiseOutOfTheNoise) {
  const FineTemplate pattern = makeFineTemplate(toneIn(3.0, 80 * binHz, 0.3, 0.5, 1.5));
  // One hop more either side of the pattern's 3.0 s, the tone one hop later.
  const auto played = [](double frequency, double amplitude) {
    return toneIn(3.0 + 512.0 / 6144, frequency, amplitude, 0.5 + 256.0 / 6144, 1.5 + 256.0 / 6144);
  };
  EXPECT_GT(scoreOf(pattern, played(80 * binHz, 0.3), 0.0).fit, 0.95);
  EXPECT_GT(scoreOf(pattern, played(80 * binHz * 1.02, 0.3), 0.0).fit, 0.9);
  EXPECT_GT(scoreOf(pattern, played(80 * binHz * 0.98, 0.03), -20.0).fit, 0.9);
  EXPECT_LT(scoreOf(pattern, played(80 * binHz * 1.06, 0.3), 0.0).fit, 0.1);
  EXPECT_LT(scoreOf(pattern, toneIn(3.0 + 512.0 / 6144, 0.0, 0.0, 0.0, 0.0), 0.0).fit, 0.1);
  EXPECT_DOUBLE_EQ(scoreOf(pattern, played(80 * binHz, 0.3), 0.0).heard, 1.0);
  // Played so quietly that it cannot rise out of the noise, nothing of it is heard.
  EXPECT_EQ(scoreOf(pattern, played(80 * binHz, 0.3), -200.0).heard, 0.0);
  EXPECT_EQ(scoreOf(FineTemplate{}, played(80 * binHz, 0.3), 0.0).fit, 0.0);
}

TEST(FineCheck, AToneStandsInItsBandAGlideAndNoiseDoNot) {
  const auto standingOf = [](const std::vector<int16_t>& input) {
    std::vector<std::bitset<bandCount>> standing;
    FineHistory history(8);
    for (const SpectralFrame& f : spectraOf(input)) {
      history.push(f.bins);
      standing.push_back(history.standingBands());
    }
    return standing;
  };
  const BandLayout& layout = bandLayout();
  std::size_t band = 0;
  while (layout.last[band] < 60) ++band;
  // A steady tone on bin 60 stands in its band from its third frame on, and in no band far from it.
  const auto tone = standingOf(toneIn(1.0, 60 * binHz, 0.3, 0.0, 1.0));
  EXPECT_FALSE(tone[0][band]);
  for (std::size_t j = 3; j < tone.size(); ++j) {
    EXPECT_TRUE(tone[j][band]) << j;
    for (std::size_t b = 0; b < bandCount; ++b) {
      if (b + 2 < band || b > band + 2) {
        EXPECT_FALSE(tone[j][b]) << j << ' ' << b;
      }
    }
  }
  // A voice's harmonic gliding 7 bins a frame, and noise, stand nowhere.
  std::vector<int16_t> glide(6144);
  double phase = 0.0;
  for (std::size_t n = 0; n < glide.size(); ++n) {
    phase += 2 * std::numbers::pi * (500.0 + 2000.0 * static_cast<double>(n) / 6144) / 6144;
    glide[n] = static_cast<int16_t>(std::lround(9830.0 * std::sin(phase)));
  }
  for (const std::bitset<bandCount>& s : standingOf(glide)) EXPECT_TRUE(s.none());
  // Noise stands only by chance: in about one band and frame of twelve.
  std::size_t chance = 0, all = 0;
  for (const std::bitset<bandCount>& s : standingOf(toneIn(4.0, 0.0, 0.0, 0.0, 0.0, 0.05))) {
    chance += s.count();
    all += bandCount;
  }
  EXPECT_LT(chance, all / 8);
}

TEST(FineCheck, AVoicesSteadyHarmonicsStandForNoLineAChordsPartialsDo) {
  // Partials on bins (bin-centred sines at -24 dBFS each), held for a second: in which bands they stand from the
  // third frame on, with a voice's harmonics left out and with them kept.
  const auto standingOf = [](std::vector<int> bins) {
    std::vector<int16_t> input(6144);
    for (std::size_t n = 0; n < input.size(); ++n) {
      double v = 0.0;
      for (const int bin : bins) v += 0.06 * std::sin(2 * std::numbers::pi * bin * binHz * static_cast<double>(n) / 6144);
      input[n] = static_cast<int16_t>(std::lround(32767.0 * v));
    }
    std::bitset<bandCount> standing, withVoice;
    FineHistory history(8);
    int frame = 0;
    for (const SpectralFrame& f : spectraOf(input)) {
      history.push(f.bins);
      if (++frame < 4) continue;
      standing |= history.standingBands();
      withVoice |= history.standingBandsWithVoice();
    }
    return std::pair(standing, withVoice);
  };
  struct Case {
    const char* what;
    std::vector<int> bins;
    bool voice;
  };
  const Case cases[] = {
      {"harmonics 2 to 8 of 156 Hz", {26, 39, 52, 65, 78, 91, 104}, true},
      {"harmonics 3 to 6 of 300 Hz, one missing", {75, 100, 150}, true},
      {"a chime's partials, not harmonic", {30, 47, 71}, false},
      {"a beep of 600 Hz and its harmonics, above a voice's pitch", {50, 100, 150, 200}, false},
      {"two harmonics of 156 Hz, too few for a voice", {26, 39}, false},
  };
  for (const Case& c : cases) {
    const auto [standing, withVoice] = standingOf(c.bins);
    EXPECT_GE(withVoice.count(), 2u) << c.what;
    if (c.voice) {
      EXPECT_TRUE(standing.none()) << c.what;
    } else {
      EXPECT_EQ(standing, withVoice) << c.what;
    }
  }
}

}  // namespace
}  // namespace detector
