#include "detector/spectral_template.hpp"

#include <algorithm>
#include <limits>

#include <soxr.h>

#include "detector/noise_floor.hpp"

namespace detector {

namespace {

// The bands that hold a tenth of the strongest band's sound or more, and their neighbours: a stray cell of
// the pattern's own room noise does not make a band its own.
BandLevels ownBandsOf(const std::array<float, bandCount>& weight) {
  BandLevels own{};
  const float strongest = *std::max_element(weight.begin(), weight.end());
  for (int b = 0; b < bandCount; ++b) {
    if (strongest <= 0.0f || weight[static_cast<std::size_t>(b)] <= 0.1f * strongest) continue;
    for (int n = std::max(0, b - 1); n <= std::min(bandCount - 1, b + 1); ++n) own[static_cast<std::size_t>(n)] = 1.0f;
  }
  return own;
}

// How well the pattern's lines hold in its own samples played again with the frames falling elsewhere (a quarter
// and three quarters of a hop later), the lower of the two. Lines that come and go with where a frame falls
// would let the closer look miss the very sound it was made from.
double selfFit(const FineTemplate& fine, std::span<const int16_t> samples) {
  BandLevels noNoise{};
  noNoise.fill(2.0f * silenceLevel);
  double lowest = 1.0;
  for (const int offset : {frameHop / 4, 3 * frameHop / 4}) {
    std::vector<int16_t> played(static_cast<std::size_t>(frameHop + offset), 0);
    played.insert(played.end(), samples.begin(), samples.end());
    played.resize(played.size() + static_cast<std::size_t>(frameHop - offset), 0);
    const std::vector<SpectralFrame> frames = spectraOf(played);
    FineHistory history(static_cast<int>(frames.size()) - 2);
    for (const SpectralFrame& f : frames) history.push(f.bins);
    lowest = std::min(lowest, history.score(fine, 0.0, noNoise).fit);
  }
  return lowest;
}

// Within each segment, the cells by band and in each band the loudest first: at a gain, a band's cells rise out
// of the noise from the loudest down, so the scorer stops at its first cell that does not.
void sortSegmentsByBand(BandTemplate& t) {
  for (std::size_t s = 0; s < templateSegments; ++s) {
    const auto first = t.cells.begin() + static_cast<std::ptrdiff_t>(t.segmentStarts[s]);
    const auto last = t.cells.begin() + static_cast<std::ptrdiff_t>(t.segmentStarts[s + 1]);
    std::sort(first, last, [](const TemplateCell& a, const TemplateCell& b) {
      return a.band != b.band ? a.band < b.band : a.level > b.level;
    });
    for (std::size_t b = 0; b <= bandCount; ++b) {
      t.bandStarts[s][b] = static_cast<std::size_t>(
          std::lower_bound(first, last, b, [](const TemplateCell& c, std::size_t band) { return c.band < band; }) -
          t.cells.begin());
    }
  }
}

BandTemplate makeBandTemplate(const std::vector<BandLevels>& levels) {
  BandTemplate t;
  const BandLevels floor = patternFloor(levels);
  const BandLevels& margins = bandMargins();
  for (std::size_t b = 0; b < bandCount; ++b) t.heardFrom[b] = floor[b] + margins[b];
  t.frames = static_cast<int>(levels.size());
  float peak = silenceLevel;
  for (std::size_t j = 0; j < levels.size(); ++j) {
    for (std::size_t b = 0; b < bandCount; ++b) {
      const float above = levels[j][b] - t.heardFrom[b];
      if (above <= 0.0f) continue;
      t.cells.push_back({static_cast<uint16_t>(j * bandCount + b), static_cast<uint8_t>(b), levels[j][b]});
      t.bandWeight[b] += std::min(above, featureCeiling);
      peak = std::max(peak, levels[j][b]);
    }
  }
  for (const TemplateCell& cell : t.cells) {
    if (cell.level >= peak - loudestCellsRange) {
      t.loudest.push_back(cell);
      t.loudestLevelSum += cell.level;
    }
    const float above = std::clamp(cell.level - peak + 20.0f, 0.0f, featureCeiling);
    t.referenceEnergy += static_cast<double>(above) * above;
  }
  for (int s = 0; s <= templateSegments; ++s) {
    const int firstFrame = s * t.frames / templateSegments;
    t.segmentStarts[static_cast<std::size_t>(s)] = static_cast<std::size_t>(
        std::lower_bound(t.cells.begin(), t.cells.end(), firstFrame,
                         [](const TemplateCell& c, int frame) { return c.at / bandCount < frame; }) -
        t.cells.begin());
  }
  sortSegmentsByBand(t);
  t.bandTop.fill(std::numeric_limits<float>::lowest());
  for (const TemplateCell& cell : t.cells) t.bandTop[cell.band] = std::max(t.bandTop[cell.band], cell.level);
  t.ownBands = ownBandsOf(t.bandWeight);
  return t;
}

}  // namespace

std::vector<int16_t> playedAtPitch(std::span<const int16_t> samples, double pitch) {
  std::vector<int16_t> played(static_cast<std::size_t>(static_cast<double>(samples.size()) / pitch) + 1);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  std::size_t done = 0;
  // Samples taken pitch times as fast: the rate they were made at pitch times the rate they are played at.
  const soxr_error_t error = soxr_oneshot(pitch, 1.0, 1, samples.data(), samples.size(), nullptr, played.data(),
                                          played.size(), &done, &io, &quality, nullptr);
  // The converter refuses nothing it is given here; were it to, the pattern is heard at its own pitch only.
  if (error != nullptr || done == 0) return {samples.begin(), samples.end()};
  played.resize(done);
  while (played.size() < samples.size()) {
    const std::size_t missing = std::min(samples.size() - played.size(), played.size());
    played.insert(played.end(), played.rbegin(), played.rbegin() + static_cast<std::ptrdiff_t>(missing));
  }
  played.resize(samples.size());
  return played;
}

SpectralTemplate makeTemplate(std::span<const int16_t> samples) {
  const std::vector<SpectralFrame> spectra = spectraOf(samples);
  std::vector<BandLevels> levels;
  for (const SpectralFrame& f : spectra) levels.push_back(f.bands);
  SpectralTemplate t;
  static_cast<BandTemplate&>(t) = makeBandTemplate(levels);
  t.fine = makeFineTemplate(samples);
  if (t.fine.cells.size() >= minimumLines) {
    const double heldFit = std::clamp((selfFit(t.fine, samples) - unreliableFit) / (reliableFit - unreliableFit), 0.0, 1.0);
    t.fineShare = lineShare * heldFit;
  }
  return t;
}

void addOtherPitches(SpectralTemplate& t, std::span<const int16_t> samples) {
  for (const double pitch : otherPitches) {
    t.atOtherPitches.push_back(makeBandTemplate(bandLevelsOf(playedAtPitch(samples, pitch))));
  }
}

}  // namespace detector
