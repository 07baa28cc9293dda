/*
 * Holds the mixer's registers and mixes blocks of samples as they direct. Both mix methods build a
 * left and a right side, adding one term (a sample pointer and an amplitude factor) for each
 * source that is present and selected, and then mixSides clips the sides and averages them into
 * mono. Registers are read once at the start of a block, so a write takes effect with the next
 * block.
 */
#include "platform/devices/card_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

constexpr std::pair<uint8_t, uint8_t> powerOnValues[] = {
    {0x04, 0xCC}, {0x22, 0xCC}, {0x26, 0xCC}, {0x30, 0xC0}, {0x31, 0xC0}, {0x32, 0xC0}, {0x33, 0xC0},
    {0x34, 0xC0}, {0x35, 0xC0}, {0x3C, 0x1F}, {0x3D, 0x15}, {0x3E, 0x0B}, {0x44, 0x80}, {0x45, 0x80},
    {0x46, 0x80}, {0x47, 0x80},
};

// One signal entering one side of the mixer.
struct Term {
  const int16_t* samples = nullptr;
  double factor = 0;
  bool operator==(const Term&) const = default;
};

struct Side {
  // Four is the most that mixOutput adds: playback, line, CD and microphone. add does not check
  // the bound, so a further source needs a larger array.
  std::array<Term, 4> terms{};
  int count = 0;
  void add(const int16_t* samples, int decibels) {
    if (samples != nullptr) terms[count++] = Term{samples, decibelFactor(decibels)};
  }
  // Unused terms keep their default values, so comparing the whole array is the same as comparing
  // the terms in use.
  bool operator==(const Side&) const = default;
};

// Rounds to the nearest integer first and limits afterwards, so 40000.0 becomes 32767 rather than
// wrapping to a negative sample.
int16_t clip(double value) {
  return static_cast<int16_t>(std::clamp<long>(std::lround(value), -32768, 32767));
}

double sumAt(const Side& side, size_t i) {
  double sum = 0;
  for (int k = 0; k < side.count; ++k) sum += side.terms[k].samples[i] * side.terms[k].factor;
  return sum;
}

void mixSides(const Side& left, const Side& right, int16_t* out, size_t count) {
  if (left == right) {
    // Both sides carry the same signal: their mean is either side, computed once.
    for (size_t i = 0; i < count; ++i) out[i] = clip(sumAt(left, i));
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    // Each side is clipped before the mean: 40000 on the left and 0 on the right give (32767 + 0)
    // >> 1 = 16383, not 20000. Two full-scale samples add up to 65534, hence the 32-bit sum.
    const int32_t sum = clip(sumAt(left, i)) + clip(sumAt(right, i));
    out[i] = static_cast<int16_t>(sum >> 1);  // the mean, rounded down
  }
}

}  // namespace

double decibelFactor(int decibels) { return decibels == 0 ? 1.0 : std::pow(10.0, decibels / 20.0); }

CardMixer::CardMixer(uint8_t interruptSetup, uint8_t dmaSetup)
    : interruptSetup_(interruptSetup), dmaSetup_(dmaSetup) {
  reset();
}

void CardMixer::reset() {
  registers_.fill(0);
  for (const auto& [index, value] : powerOnValues) registers_[index] = value;
  // The two setup values go in after the fill, which would otherwise wipe them on each reset.
  registers_[mixerInterruptSetup] = interruptSetup_;
  registers_[mixerDmaSetup] = dmaSetup_;
}

void CardMixer::write(uint8_t index, uint8_t value) {
  if (index == mixerResetRegister) {
    reset();
    return;
  }
  if (index >= mixerInterruptSetup && index <= mixerInterruptStatus) return;
  registers_[index] = value;
}

void CardMixer::mixInput(const MixerInputs& inputs, int16_t* out, size_t count) const {
  Side sides[2];
  const uint8_t switches[2] = {registers_[mixerInputSwitchesLeft], registers_[mixerInputSwitchesRight]};
  const uint8_t gains[2] = {registers_[mixerInputGainLeft], registers_[mixerInputGainRight]};
  const uint8_t lineLevels[2] = {registers_[mixerLineLeft], registers_[mixerLineRight]};
  const uint8_t cdLevels[2] = {registers_[mixerCdLeft], registers_[mixerCdRight]};
  for (int s = 0; s < 2; ++s) {
    // Level and gain add up as decibels: level byte 0xB0 is step 22, or -18 dB, and gain byte 0xC0
    // is +18 dB, so the sum is 0 and the factor 1.
    const int gain = gainDecibels(gains[s]);
    // A mono source reaches both terminals of its pair; selecting either or both records it once.
    if ((switches[s] & switchLine) != 0) sides[s].add(inputs.line, levelDecibels(lineLevels[s]) + gain);
    if ((switches[s] & switchCd) != 0) sides[s].add(inputs.cd, levelDecibels(cdLevels[s]) + gain);
    if ((switches[s] & switchMicrophone) != 0) {
      sides[s].add(inputs.microphone, levelDecibels(registers_[mixerMicrophone]) + gain);
    }
  }
  mixSides(sides[0], sides[1], out, count);
}

void CardMixer::mixOutput(const int16_t* playback, const MixerInputs& inputs, int16_t* out, size_t count) const {
  Side sides[2];
  const uint8_t routes = registers_[mixerOutputSwitches];
  // Here each side has its own bit, unlike the input path, where either bit of a pair selects the
  // source. A line routed to the left alone comes out at about half its amplitude, since the right
  // side adds nothing to the mean.
  const uint8_t lineBits[2] = {switchLineLeft, switchLineRight};
  const uint8_t cdBits[2] = {switchCdLeft, switchCdRight};
  const uint8_t masters[2] = {registers_[mixerMasterLeft], registers_[mixerMasterRight]};
  const uint8_t gains[2] = {registers_[mixerOutputGainLeft], registers_[mixerOutputGainRight]};
  const uint8_t lineLevels[2] = {registers_[mixerLineLeft], registers_[mixerLineRight]};
  const uint8_t cdLevels[2] = {registers_[mixerCdLeft], registers_[mixerCdRight]};
  for (int s = 0; s < 2; ++s) {
    const int post = levelDecibels(masters[s]) + gainDecibels(gains[s]);
    // Playback has no switch and no level of its own here. At the power-on master value 0xC0 (step
    // 24) with no gain it is scaled by -14 dB, a factor of about 0.2.
    sides[s].add(playback, post);
    if ((routes & lineBits[s]) != 0) sides[s].add(inputs.line, levelDecibels(lineLevels[s]) + post);
    if ((routes & cdBits[s]) != 0) sides[s].add(inputs.cd, levelDecibels(cdLevels[s]) + post);
    if ((routes & switchMicrophone) != 0) {
      sides[s].add(inputs.microphone, levelDecibels(registers_[mixerMicrophone]) + post);
    }
  }
  mixSides(sides[0], sides[1], out, count);
}

}  // namespace platform
