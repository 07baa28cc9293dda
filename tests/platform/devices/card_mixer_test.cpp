/*
 * Checks the mixer's arithmetic and registers directly on a CardMixer, with no machine or ports
 * between. The signal-path tests write a baseline with programSettings, most lay a case's own
 * register writes over it, and they then mix a short buffer whose samples must match exactly. In
 * that baseline level 22 costs 18 dB and the gain registers give 18 dB back, so a selected input
 * passes unchanged and a case shows just the effect of its own writes. The last test covers the
 * register reset instead.
 */
#include "platform/devices/card_mixer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/devices/card_rig.hpp"

namespace {

using platform::CardMixer;
using platform::MixerInputs;

// `line` also sets the length of the output, so `expected` must be as long. An empty `microphone`
// is passed to the mixer as a null pointer; a filled one needs at least as many samples as `line`.
struct MixCase {
  std::string name;
  std::vector<std::pair<uint8_t, uint8_t>> writes;  // after the program's settings for Line-In
  std::vector<int16_t> line, microphone;
  std::vector<int16_t> expected;
};

// The program's applyMixerSettings for a source, input volume 22 and output volume 22.
void programSettings(CardMixer& mixer, uint8_t source) {
  // Register 0x00 resets the mixer whatever the value, so it has to be written first: later it
  // would wipe the settings below.
  mixer.write(0x00, source);
  for (uint8_t reg : {0x3C, 0x3D, 0x3E}) mixer.write(reg, source);
  // The level occupies bits 7..3, hence the factor 8: 22 * 8 = 0xB0.
  for (uint8_t reg : {0x36, 0x37, 0x38, 0x39, 0x3A}) mixer.write(reg, 22 * 8);
  for (uint8_t reg : {0x30, 0x31}) mixer.write(reg, 22 * 8);
  for (uint8_t reg : {0x3F, 0x40, 0x41, 0x42}) mixer.write(reg, 0xC0);
  mixer.write(0x43, 0);
}

TEST(CardMixerTest, DecibelArithmetic) {
  // Levels fall 2 dB for each step below 31, so 22 gives (22 - 31) * 2 = -18. Gains use bits 7..6
  // at 6 dB a step: 0xC0 is 3 * 6 = 18 and 0x7F is 1 * 6, its lower bits ignored.
  EXPECT_EQ(platform::levelDecibels(31 * 8), 0);
  EXPECT_EQ(platform::levelDecibels(22 * 8), -18);
  EXPECT_EQ(platform::levelDecibels(0x07), -62);  // bits 2..0 are not part of the level
  EXPECT_EQ(platform::gainDecibels(0xC0), 18);
  EXPECT_EQ(platform::gainDecibels(0x7F), 6);
  EXPECT_EQ(platform::decibelFactor(0), 1.0);
  EXPECT_NEAR(platform::decibelFactor(-6), 0.501187, 1e-6);
}

TEST(CardMixerTest, InputPathScalesSelectedSourcesByTheirSummedDecibels) {
  const std::vector<int16_t> extremes = {-32768, -32767, -1, 0, 1, 12345, 32767};
  // Expected values follow from 10^(dB/20), rounded to nearest: +18 dB turns 1000 into 7943, and
  // -6 dB turns 3 into 1.504, so 2. In the source masks 0x18 is the line's two sides and bit 0 the
  // microphone.
  const std::vector<MixCase> cases = {
      {"the program's defaults pass every sample unchanged", {}, extremes, {}, extremes},
      {"level 31 without gain is 0 dB too",
       {{0x38, 0xF8}, {0x39, 0xF8}, {0x3F, 0}, {0x40, 0}}, extremes, {}, extremes},
      {"level 31 with 18 dB of gain amplifies and clips",
       {{0x38, 0xF8}, {0x39, 0xF8}}, {1000, 10000, -10000}, {}, {7943, 32767, -32768}},
      {"one level step below the default is -2 dB", {{0x38, 21 * 8}, {0x39, 21 * 8}}, {1000, -1000}, {}, {794, -794}},
      {"gain 12 dB with level 22 is -6 dB", {{0x3F, 0x80}, {0x40, 0x80}}, {1000, 3}, {}, {501, 2}},
      {"level 0 without gain is -62 dB", {{0x38, 0}, {0x39, 0}, {0x3F, 0}, {0x40, 0}}, {1000, 32767}, {}, {1, 26}},
      {"a source not selected is not recorded", {}, {100}, {5000}, {100}},
      {"two selected sources add and clip",
       {{0x3D, 0x19}, {0x3E, 0x19}}, {1000, 30000, -30000}, {2000, 30000, -30000}, {3000, 32767, -32768}},
      {"one side only gives half of the mono sum", {{0x3E, 0x00}}, {1000, -1001}, {}, {500, -501}},
      {"left and right levels apart: the mean of both sides", {{0x39, 31 * 8}}, {1000}, {}, {(1000 + 7943) / 2}},
      {"nothing selected is silence", {{0x3D, 0}, {0x3E, 0}}, {1000}, {1000}, {0}},
  };
  for (const MixCase& c : cases) {
    SCOPED_TRACE(c.name);
    CardMixer mixer{0x02, 0x22};
    programSettings(mixer, 0x18);
    for (const auto& [index, value] : c.writes) mixer.write(index, value);
    // The filler makes a sample that mixInput leaves unwritten visible, above all in the case that
    // expects silence.
    std::vector<int16_t> out(c.line.size(), 0x5555);
    const MixerInputs inputs{c.line.data(), nullptr, c.microphone.empty() ? nullptr : c.microphone.data()};
    mixer.mixInput(inputs, out.data(), out.size());
    EXPECT_EQ(out, c.expected);
  }
}

TEST(CardMixerTest, CdIsSelectedByItsOwnBits) {
  CardMixer mixer{0x02, 0x22};
  // 0x06 selects both sides of the CD. The line carries other samples, so any leak from it would
  // change the result.
  programSettings(mixer, 0x06);
  const std::vector<int16_t> line = {111, 222}, cd = {-5, 32767};
  std::vector<int16_t> out(2);
  mixer.mixInput(MixerInputs{line.data(), cd.data(), nullptr}, out.data(), out.size());
  EXPECT_EQ(out, cd);
}

TEST(CardMixerTest, OutputPathIsPlaybackPlusRoutedInputsUnderTheMasterVolume) {
  const std::vector<int16_t> playback = {1000, -32768, 32767, 0};
  const std::vector<int16_t> line = {1000, 0, 0, 1000};
  struct OutputCase {
    std::string name;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    std::vector<int16_t> expected;
  };
  // The last case sums to -20 + 18 = -2 dB, a factor of 0.7943: 32767 becomes 26027.8, so 26028,
  // and -32768 becomes -26029.
  const std::vector<OutputCase> cases = {
      // Master 22 with 18 dB of output gain is 0 dB; the line is at its level, -18 dB: 125.9.
      {"playback and the monitored line", {}, {1126, -32768, 32767, 126}},
      {"output switches off: playback alone", {{0x3C, 0}}, playback},
      {"master one step down", {{0x3C, 0}, {0x30, 21 * 8}, {0x31, 21 * 8}}, {794, -26029, 26028, 0}},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    CardMixer mixer{0x02, 0x22};
    programSettings(mixer, 0x18);
    for (const auto& [index, value] : c.writes) mixer.write(index, value);
    std::vector<int16_t> out(playback.size());
    mixer.mixOutput(playback.data(), MixerInputs{line.data(), nullptr, nullptr}, out.data(), out.size());
    EXPECT_EQ(out, c.expected);
  }
}

TEST(CardMixerTest, ResetRestoresPowerOnValuesAndKeepsTheSetup) {
  CardMixer mixer{0x04, 0x61};
  const std::vector<std::pair<uint8_t, uint8_t>> powerOn = {
      {0x04, 0xCC}, {0x22, 0xCC}, {0x30, 0xC0}, {0x32, 0xC0}, {0x36, 0x00}, {0x38, 0x00}, {0x3A, 0x00},
      {0x3C, 0x1F}, {0x3D, 0x15}, {0x3E, 0x0B}, {0x3F, 0x00}, {0x41, 0x00}, {0x44, 0x80}, {0x47, 0x80},
      {0x80, 0x04}, {0x81, 0x61},
  };
  // Overwrites the range with a value that is no power-on value, so that a register the reset
  // passes over shows up.
  for (uint16_t index = 0x30; index <= 0x47; ++index) mixer.write(static_cast<uint8_t>(index), 0x5A);
  mixer.write(0x80, 0x01);
  mixer.write(0x81, 0x01);
  mixer.write(0x00, 0x18);
  // 0x80 and 0x81 must read as the constructor's two arguments, in spite of the writes above. The
  // index is cast to int because a uint8_t would print as a character.
  for (const auto& [index, value] : powerOn) EXPECT_EQ(mixer.read(index), value) << std::hex << int(index);
}

}  // namespace
