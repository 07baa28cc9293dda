#include "detector/spectral_front_end.hpp"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>

namespace detector {

namespace {

constexpr double binWidth = 6144.0 / frameLength;

// FFTW's planner is one shared state: plans are made and destroyed one at a time, whatever thread asks.
std::mutex& plannerLock() {
  static std::mutex lock;
  return lock;
}

BandLayout makeLayout() {
  BandLayout layout;
  const double ratio = std::pow(highestFrequency / lowestFrequency, 1.0 / bandCount);
  int next = static_cast<int>(std::lround(lowestFrequency / binWidth));
  for (int b = 0; b < bandCount; ++b) {
    const double upper = lowestFrequency * std::pow(ratio, b + 1);
    const int last = std::max(next, static_cast<int>(std::lround(upper / binWidth)) - 1);
    layout.first[static_cast<std::size_t>(b)] = next;
    layout.last[static_cast<std::size_t>(b)] = last;
    next = last + 1;
  }
  return layout;
}

// A full-scale sine's power over all bins of a Hann-windowed frame: (N/2)·(1/2)·Σw² with Σw² = 3N/8. Summed
// over its band (the main lobe's three bins hold all but a few parts in a thousand) it reads 0 dB.
constexpr double fullScalePower = (frameLength / 2.0) * 0.5 * (3.0 * frameLength / 8.0);
const float silencePower = static_cast<float>(fullScalePower * std::pow(10.0, silenceLevel / 10.0));
const float fullScaleDecibels = static_cast<float>(10.0 * std::log10(fullScalePower));

// 10·log10(power / fullScalePower) for a power > 0, to within 0.0001 dB: the exponent from the float's bits,
// the mantissa's logarithm from the series of artanh. Every bin of every frame needs one, and the library's
// logarithm took a tenth of the detector's time.
float decibels(float power) {
  const auto bits = std::bit_cast<uint32_t>(power);
  const int exponent = static_cast<int>((bits >> 23) & 0xffu) - 127;
  const float mantissa = std::bit_cast<float>((bits & 0x7fffffu) | 0x3f800000u);  // 1 <= mantissa < 2
  const float t = (mantissa - 1.0f) / (mantissa + 1.0f);
  const float t2 = t * t;
  const float lnMantissa = 2.0f * t * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 / 7)));
  const float ln = static_cast<float>(exponent) * std::numbers::ln2_v<float> + lnMantissa;
  return 10.0f * std::numbers::log10e_v<float> * ln - fullScaleDecibels;
}

}  // namespace

const BandLayout& bandLayout() {
  static const BandLayout layout = makeLayout();
  return layout;
}

double bandCentre(int band) {
  const BandLayout& layout = bandLayout();
  const auto b = static_cast<std::size_t>(band);
  return std::sqrt((layout.first[b] - 0.5) * (layout.last[b] + 0.5)) * binWidth;
}

struct SpectralFrontEnd::Transform {
  Transform() {
    input = fftwf_alloc_real(frameLength);
    output = fftwf_alloc_complex(binCount);
    const std::lock_guard lock(plannerLock());
    plan = fftwf_plan_dft_r2c_1d(frameLength, input, output, FFTW_ESTIMATE);
  }
  ~Transform() {
    {
      const std::lock_guard lock(plannerLock());
      fftwf_destroy_plan(plan);
    }
    fftwf_free(input);
    fftwf_free(output);
  }
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  float* input = nullptr;
  fftwf_complex* output = nullptr;
  fftwf_plan plan = nullptr;
  std::array<float, frameLength> window = [] {
    std::array<float, frameLength> w{};
    for (int n = 0; n < frameLength; ++n) {
      w[static_cast<std::size_t>(n)] =
          static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / frameLength));
    }
    return w;
  }();
};

SpectralFrontEnd::SpectralFrontEnd() : transform_(std::make_unique<Transform>()) {
  pending_.reserve(frameLength + frameHop);
}

SpectralFrontEnd::~SpectralFrontEnd() = default;

void SpectralFrontEnd::feed(std::span<const int16_t> samples, std::vector<SpectralFrame>& frames) {
  while (!samples.empty()) {
    // What the next frame still needs, or all there is, at once.
    const std::size_t taken = std::min(static_cast<std::size_t>(nextFrameEnd_ - samplesSeen_), samples.size());
    const std::size_t at = pending_.size();
    pending_.resize(at + taken);
    for (std::size_t i = 0; i < taken; ++i) pending_[at + i] = static_cast<float>(samples[i]) / 32768.0f;
    samples = samples.subspan(taken);
    samplesSeen_ += static_cast<int64_t>(taken);
    if (samplesSeen_ == nextFrameEnd_) {
      computeFrame(frames);
      pending_.erase(pending_.begin(), pending_.begin() + frameHop);
      nextFrameEnd_ += frameHop;
    }
  }
}

void SpectralFrontEnd::computeFrame(std::vector<SpectralFrame>& frames) {
  Transform& t = *transform_;
  for (int n = 0; n < frameLength; ++n) {
    const auto i = static_cast<std::size_t>(n);
    t.input[n] = pending_[i] * t.window[i];
  }
  fftwf_execute(t.plan);
  const BandLayout& layout = bandLayout();
  SpectralFrame& frame = frames.emplace_back();
  std::array<float, binCount> power;
  for (std::size_t k = 0; k < binCount; ++k) {
    power[k] = t.output[k][0] * t.output[k][0] + t.output[k][1] * t.output[k][1];
    frame.bins[k] = decibels(power[k] + silencePower);
  }
  for (std::size_t b = 0; b < bandCount; ++b) {
    float sum = 0.0f;
    for (int k = layout.first[b]; k <= layout.last[b]; ++k) sum += power[static_cast<std::size_t>(k)];
    frame.bands[b] = decibels(sum + silencePower);
  }
}

std::vector<SpectralFrame> spectraOf(std::span<const int16_t> samples) {
  SpectralFrontEnd frontEnd;
  std::vector<SpectralFrame> frames;
  frontEnd.feed(samples, frames);
  return frames;
}

std::vector<BandLevels> bandLevelsOf(std::span<const int16_t> samples) {
  std::vector<BandLevels> bands;
  for (const SpectralFrame& frame : spectraOf(samples)) bands.push_back(frame.bands);
  return bands;
}

}  // namespace detector
