#include "detector/spectral_threshold.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "detector/spectral_scorer.hpp"

namespace detector {

namespace {

constexpr double decoyAmplitude = 0.25;  // -12 dBFS
constexpr double quietAmplitude = 0.001;  // the room between decoys, -60 dBFS
constexpr int strongestPitches = 3;

struct DecoyWriter {
  std::vector<double> samples;
  std::mt19937 random{20261220};

  void quiet(double seconds) { samples.resize(samples.size() + static_cast<std::size_t>(seconds * sampleRateHz), 0.0); }

  // A burst of the given length and `after` seconds of quiet; `tone(n)` gives its n-th sample before the envelope.
  template <typename Tone>
  void burst(double seconds, double decay, Tone&& tone, double after = 1.5) {
    const auto count = static_cast<std::size_t>(seconds * sampleRateHz);
    const double ramp = 0.01 * sampleRateHz;
    for (std::size_t n = 0; n < count; ++n) {
      const double t = static_cast<double>(n);
      double envelope = std::min({1.0, t / ramp, (static_cast<double>(count) - t) / ramp});
      if (decay > 0.0) envelope *= std::exp(-t / (decay * sampleRateHz));
      samples.push_back(decoyAmplitude * envelope * tone(n));
    }
    quiet(after);
  }

  static constexpr double sampleRateHz = 6144.0;
};

// Noise of a pattern's colour: a sine at every band's centre, as loud as the pattern's band, random phases.
// Each sine is a phasor turned by its frequency's step a sample, far cheaper than a sine a sample and band.
class ColouredNoise {
 public:
  explicit ColouredNoise(const SpectralTemplate& t) : amplitudes_(bandCount), turns_(bandCount) {
    const double step = 2.0 * std::numbers::pi / DecoyWriter::sampleRateHz;
    for (std::size_t b = 0; b < bandCount; ++b) {
      total_ += amplitudes_[b] = t.bandWeight[b];
      turns_[b] = std::polar(1.0, step * bandCentre(static_cast<int>(b)));
    }
  }

  // A tone for DecoyWriter::burst, from phases drawn anew; its sines go on where the last burst left them, so it
  // is to be called for n = 0, 1, 2, ... in turn.
  auto withRandomPhases(std::mt19937& random) const {
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    std::vector<std::complex<double>> phasors(bandCount);
    for (std::complex<double>& p : phasors) p = std::polar(1.0, phase(random));
    return [this, phasors = std::move(phasors)](std::size_t) mutable {
      double sum = 0.0;
      for (std::size_t b = 0; b < bandCount; ++b) {
        if (amplitudes_[b] <= 0.0) continue;
        sum += amplitudes_[b] / total_ * phasors[b].imag();
        phasors[b] *= turns_[b];
      }
      return sum;
    };
  }

 private:
  std::vector<double> amplitudes_;
  std::vector<std::complex<double>> turns_;
  double total_ = 0.0;
};

std::vector<int> strongestBands(const SpectralTemplate& t) {
  std::vector<int> bands(bandCount);
  for (int b = 0; b < bandCount; ++b) bands[static_cast<std::size_t>(b)] = b;
  std::sort(bands.begin(), bands.end(), [&](int a, int b) {
    return t.bandWeight[static_cast<std::size_t>(a)] > t.bandWeight[static_cast<std::size_t>(b)];
  });
  bands.resize(strongestPitches);
  return bands;
}

// A band's own pitch: the bin of the pattern's strongest line in it, or the band's centre when it has none.
double pitchIn(const SpectralTemplate& t, int band) {
  std::vector<double> weight(binCount, 0.0);
  for (const FineCell& c : t.fine.cells) {
    if (c.band == band) weight[c.bins[pitchScales / 2]] += c.weight;
  }
  const auto strongest = std::max_element(weight.begin(), weight.end());
  if (*strongest <= 0.0) return bandCentre(band);
  return static_cast<double>(strongest - weight.begin()) * 6144.0 / frameLength;
}

}  // namespace

std::vector<int16_t> decoysOf(const SpectralTemplate& t) {
  DecoyWriter writer;
  writer.quiet(1.0);
  const double step = 2.0 * std::numbers::pi / DecoyWriter::sampleRateHz;
  std::vector<double> pitches;
  for (const int band : strongestBands(t)) {
    const double frequency = pitchIn(t, band);
    pitches.push_back(frequency);
    const auto sine = [&](std::size_t n) { return std::sin(step * frequency * static_cast<double>(n)); };
    for (const double seconds : {0.15, 0.4, 1.0, 2.5}) writer.burst(seconds, 0.0, sine);
    writer.burst(2.0, 0.3, sine);  // struck and decaying, as a bell or a piano's note
  }
  // Its two strongest pitches at once, as two notes of a tune or a chord hold them: a pattern that is a pair of
  // tones sounding together (a ring) holds only half its lines in any one beep.
  const auto pair = [&](std::size_t n) {
    return 0.5 * (std::sin(step * pitches[0] * static_cast<double>(n)) + std::sin(step * pitches[1] * static_cast<double>(n)));
  };
  for (const double seconds : {0.4, 1.0, 2.5}) writer.burst(seconds, 0.0, pair);
  const ColouredNoise colour(t);
  for (const double seconds : {0.5, 1.5, 3.0}) writer.burst(seconds, 0.0, colour.withRandomPhases(writer.random));
  // Knocks of its colour: four short struck bursts, a third of a second apart.
  auto knocks = colour.withRandomPhases(writer.random);
  for (int k = 0; k < 4; ++k) writer.burst(0.1, 0.03, knocks, k < 3 ? 0.23 : 1.5);
  std::vector<int16_t> out(writer.samples.size());
  // The room's hiss: uniform noise of quietAmplitude RMS, as good a room as a normal one and cheaper to make.
  std::uniform_real_distribution<double> room(-std::sqrt(3.0) * quietAmplitude, std::sqrt(3.0) * quietAmplitude);
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double value = std::clamp((writer.samples[n] + room(writer.random)) * 32767.0, -32768.0, 32767.0);
    out[n] = static_cast<int16_t>(std::lround(value));
  }
  return out;
}

namespace {

// The best score of each template against the decoys of the first.
std::vector<double> bestDecoyScores(const std::vector<const SpectralTemplate*>& templates) {
  SpectralScorer scorer(templates);
  std::vector<double> best(templates.size(), 0.0);
  std::vector<double> scores(templates.size());
  for (const SpectralFrame& frame : spectraOf(decoysOf(*templates.front()))) {
    scorer.feed(frame, scores);
    for (std::size_t i = 0; i < best.size(); ++i) best[i] = std::max(best[i], scores[i]);
  }
  return best;
}

DerivedThreshold thresholdFrom(double best) {
  DerivedThreshold derived;
  derived.decoyScore = best;
  derived.threshold =
      std::clamp(std::max((best + thresholdTarget) / 2.0, best + decoyClearance), lowestThreshold, highestThreshold);
  return derived;
}

}  // namespace

DerivedThreshold deriveThreshold(const SpectralTemplate& t) { return thresholdFrom(bestDecoyScores({&t}).front()); }

DerivedThresholds deriveThresholds(const SpectralTemplate& t) {
  SpectralTemplate bandsAlone = t;
  bandsAlone.fineShare = 0.0;
  const std::vector<double> best = bestDecoyScores({&t, &bandsAlone});
  return {thresholdFrom(best[0]), thresholdFrom(best[1])};
}

}  // namespace detector
