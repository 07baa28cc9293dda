#pragma once
// Whether a check file holds a sound. It is the sound moved back by up to 255 samples (the end of the block
// that went on past the sound), with the input's running mean taken off: the steps from sample to sample
// agree with the sound's everywhere but at the few renewals of the mean.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace matching_test {

struct StepAgreement {
  size_t steps = 0;   // steps of `check` equal to those of `sound` at the offset
  size_t offset = 0;  // how many samples of the sound's start the check file misses
};

// The offset 0..255 at which the most steps of check[i] agree with those of sound[i + offset].
inline StepAgreement bestStepAgreement(const std::vector<int16_t>& check, const std::vector<int16_t>& sound) {
  const size_t length = std::min(check.size(), sound.size());
  StepAgreement best;
  for (size_t offset = 0; offset < 256; ++offset) {
    size_t steps = 0;
    for (size_t i = 0; i + 1 + offset < length; ++i) {
      steps += check[i + 1] - check[i] == sound[i + 1 + offset] - sound[i + offset];
    }
    if (steps > best.steps) best = {steps, offset};
  }
  return best;
}

}  // namespace matching_test
