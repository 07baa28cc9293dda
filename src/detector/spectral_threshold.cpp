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
constexpr double longestTone = 2.5;  // seconds: the longest burst of a pattern's pitches
constexpr double decoySeconds = 64.0;  // a little more than all the decoys and the quiet between them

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
      // Between the ramps both quotients are at least 1: the two divisions are needed only on them.
      const double toEnd = static_cast<double>(count) - t;
      double envelope = t < ramp || toEnd < ramp ? std::min({1.0, t / ramp, toEnd / ramp}) : 1.0;
      if (decay > 0.0) envelope *= std::exp(-t / (decay * sampleRateHz));
      samples.push_back(decoyAmplitude * envelope * tone(n));
    }
    quiet(after);
  }

  static constexpr double sampleRateHz = 6144.0;
};

// Noise of a pattern's colour: a sine at every band's centre, as loud as the pattern's band, random phases.
// Each sine is a phasor turned by its frequency's step a sample, far cheaper than a sine a sample and band; the
// phasors' parts are kept apart so all the bands turn in one loop the compiler can vectorise.
class ColouredNoise {
 public:
  explicit ColouredNoise(const SpectralTemplate& t) {
    const double step = 2.0 * std::numbers::pi / DecoyWriter::sampleRateHz;
    for (std::size_t b = 0; b < bandCount; ++b) {
      total_ += amplitudes_[b] = t.bandWeight[b];
      const std::complex<double> turn = std::polar(1.0, step * bandCentre(static_cast<int>(b)));
      turnReal_[b] = turn.real();
      turnImag_[b] = turn.imag();
    }
    for (std::size_t b = 0; b < bandCount; ++b) shares_[b] = amplitudes_[b] / total_;
  }

  // A tone for DecoyWriter::burst, from phases drawn anew; its sines go on where the last burst left them, so it
  // is to be called for n = 0, 1, 2, ... in turn.
  auto withRandomPhases(std::mt19937& random) const {
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    Parts real{}, imag{};
    for (std::size_t b = 0; b < bandCount; ++b) {
      const std::complex<double> p = std::polar(1.0, phase(random));
      real[b] = p.real();
      imag[b] = p.imag();
    }
    return [this, real, imag](std::size_t) mutable {
      double sum = 0.0;
      for (std::size_t b = 0; b < bandCount; ++b) {
        if (amplitudes_[b] > 0.0) sum += shares_[b] * imag[b];
      }
      for (std::size_t b = 0; b < bandCount; ++b) {
        const double r = real[b];
        real[b] = r * turnReal_[b] - imag[b] * turnImag_[b];
        imag[b] = r * turnImag_[b] + imag[b] * turnReal_[b];
      }
      return sum;
    };
  }

 private:
  using Parts = std::array<double, bandCount>;
  Parts amplitudes_{};
  Parts shares_{};  // each band's amplitude over all bands'
  Parts turnReal_{};
  Parts turnImag_{};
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
  writer.samples.reserve(static_cast<std::size_t>(decoySeconds * DecoyWriter::sampleRateHz));
  writer.quiet(1.0);
  const double step = 2.0 * std::numbers::pi / DecoyWriter::sampleRateHz;
  // Every burst of a pitch starts at phase 0, so one table of its sine, as long as the longest burst, serves all.
  const auto longest = static_cast<std::size_t>(longestTone * DecoyWriter::sampleRateHz);
  std::vector<std::vector<double>> sines;
  for (const int band : strongestBands(t)) {
    const double frequency = pitchIn(t, band);
    std::vector<double>& table = sines.emplace_back(longest);
    for (std::size_t n = 0; n < longest; ++n) table[n] = std::sin(step * frequency * static_cast<double>(n));
    const auto sine = [&](std::size_t n) { return table[n]; };
    for (const double seconds : {0.15, 0.4, 1.0, longestTone}) writer.burst(seconds, 0.0, sine);
    writer.burst(2.0, 0.3, sine);  // struck and decaying, as a bell or a piano's note
  }
  // Its two strongest pitches at once, as two notes of a tune or a chord hold them: a pattern that is a pair of
  // tones sounding together (a ring) holds only half its lines in any one beep.
  const auto pair = [&](std::size_t n) { return 0.5 * (sines[0][n] + sines[1][n]); };
  for (const double seconds : {0.4, 1.0, longestTone}) writer.burst(seconds, 0.0, pair);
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

// The best score of each template against the decoys of the first. The decoys are heard a piece at a time, so
// their frames, a minute of them, are never all held at once (enrolment would spend a good part of its time
// bringing their memory in).
std::vector<double> bestDecoyScores(const std::vector<const SpectralTemplate*>& templates) {
  constexpr std::size_t piece = 16 * frameHop;
  SpectralScorer scorer(templates);
  SpectralFrontEnd frontEnd;
  std::vector<double> best(templates.size(), 0.0);
  std::vector<double> scores(templates.size());
  std::vector<SpectralFrame> frames;
  const std::vector<int16_t> decoys = decoysOf(*templates.front());
  for (std::size_t at = 0; at < decoys.size(); at += piece) {
    frames.clear();
    frontEnd.feed(std::span(decoys).subspan(at, std::min(piece, decoys.size() - at)), frames);
    for (const SpectralFrame& frame : frames) {
      scorer.feed(frame, scores);
      for (std::size_t i = 0; i < best.size(); ++i) best[i] = std::max(best[i], scores[i]);
    }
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
