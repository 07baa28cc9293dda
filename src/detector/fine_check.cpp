#include "detector/fine_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "detector/noise_floor.hpp"

namespace detector {

namespace {

constexpr float lineAboveFloor = 20.0f;   // dB over the pattern's own floor in that bin: no chance peak of noise
constexpr float lineBelowPeak = 40.0f;    // dB under the pattern's loudest bin at most
constexpr std::array<double, pitchScales> scales{0.98, 0.99, 1.0, 1.01, 1.02};
constexpr double minimumLinesHeard = 0.25;

int firstLineBin() { return std::max(salienceReach + 1, bandLayout().first[0]); }
int lastLineBin() { return std::min(binCount - salienceReach - 2, bandLayout().last[bandCount - 1]); }

uint8_t bandOfBin(int bin) {
  const BandLayout& layout = bandLayout();
  for (std::size_t b = 0; b < bandCount; ++b) {
    if (bin <= layout.last[b]) return static_cast<uint8_t>(b);
  }
  return bandCount - 1;
}

// How far bin k stands above the mean of the bins salienceReach either side.
float salienceAt(const BinLevels& levels, std::size_t k) {
  return levels[k] - 0.5f * (levels[k - salienceReach] + levels[k + salienceReach]);
}

// What a line counts for when the pattern plays `gain` dB louder than recorded over that noise: no more than it
// would rise out of it (less the noise's own flicker), 0 or less when it would not rise.
float heardWeight(const FineCell& c, double gain, const BandLevels& binNoise) {
  const float rise = static_cast<float>(c.level + gain) - binNoise[c.band] - noiseFlicker - salienceFloor;
  return std::min(c.weight, rise);
}

bool localPeakAt(const BinLevels& levels, std::size_t k) {
  return levels[k] >= levels[k - 1] && levels[k] > levels[k + 1];
}

// A voice's steady vowel stands in lines too, but they are the harmonics of one pitch: evenly spaced, from its
// lowest harmonic in range up. Where most of the standing peaks from the lowest on are the harmonics of one
// pitch a voice could have (voiceLowestF0 .. voiceHighestF0 bins, one harmonic missing at most for every three
// found), they are a voice's and stand for no line. A chime's partials are not harmonic; a beep's harmonics of a
// pitch above a voice's are every second or third of a lower pitch's, too many of those missing.
constexpr float voiceLowestF0 = 6.0f;    // bins of 12 Hz: 72 Hz
constexpr float voiceHighestF0 = 33.0f;  // 400 Hz
constexpr int voiceHarmonics = 3;        // found at the least
constexpr float harmonicReach = 1.0f;    // bins a harmonic may lie from its place

// The harmonic number of a peak at `bin` for a pitch of f0 bins (perF0 = 1 / f0), 0 when it lies further than
// harmonicReach from every harmonic.
int harmonicOf(uint16_t bin, float f0, float perF0) {
  const auto n = static_cast<int>(static_cast<float>(bin) * perF0 + 0.5f);
  return std::abs(static_cast<float>(bin) - static_cast<float>(n) * f0) <= harmonicReach ? n : 0;
}

// How many of the peaks are harmonics of a pitch of f0 bins, 0 unless they are at least voiceHarmonics with one
// harmonic missing at most for every three found between the lowest and the highest.
int harmonicsFound(std::span<const uint16_t> peaks, float f0) {
  const float perF0 = 1.0f / f0;
  int found = 0, lowest = 0, highest = 0;
  for (const uint16_t peak : peaks) {
    const int n = harmonicOf(peak, f0, perF0);
    if (n == 0 || n == highest) continue;  // the peaks rise, so a harmonic's number only grows
    ++found;
    lowest = lowest == 0 ? n : lowest;
    highest = n;
  }
  const int missing = highest - lowest + 1 - found;
  return found >= voiceHarmonics && 3 * missing <= found ? found : 0;
}

// The voice's pitch in bins that the standing peaks (rising) are the harmonics of, 0 when they are none's. Of
// enough harmonics with so few missing, two found next to each other are neighbours, or have one other peak
// between them: each such pair a voice's pitch apart gives a pitch to try, their spacing made exact by their
// harmonic numbers. The one that explains the most peaks wins.
float voicePitchOf(std::span<const uint16_t> peaks) {
  float best = 0.0f;
  int bestFound = 0;
  for (std::size_t j = 0; j < peaks.size(); ++j) {
    for (std::size_t l = j + 1; l < std::min(peaks.size(), j + 3); ++l) {
      const auto low = static_cast<float>(peaks[j]);
      const auto high = static_cast<float>(peaks[l]);
      const float spacing = high - low;
      if (spacing < voiceLowestF0 - harmonicReach || spacing > voiceHighestF0 + harmonicReach) continue;
      const float n = std::max(1.0f, std::round(low / spacing));
      // The pitch as either peak or both together put it: a harmonic a bin off its place moves the others.
      for (const float f0 : {(low + high) / (2.0f * n + 1.0f), low / n, high / (n + 1.0f)}) {
        if (f0 < voiceLowestF0 || f0 > voiceHighestF0) continue;
        const int found = harmonicsFound(peaks, f0);
        if (found > bestFound) {
          bestFound = found;
          best = f0;
        }
      }
    }
  }
  return best;
}

// Whether the standing bins hold a voice's harmonics; if so, takes their peaks, and the two bins either side of
// them (a harmonic between two bins stands in both, and its main lobe reaches two bins out), out of them.
bool clearVoiceHarmonics(const BinLevels& levels, std::array<uint8_t, binCount>& stands) {
  static const int first = firstLineBin();
  static const int last = lastLineBin();
  std::array<uint16_t, binCount> peaks;  // only the first `count` are read
  std::size_t count = 0;
  // Eight bins at a time: few stand, and most words of them hold none.
  for (auto word = static_cast<std::size_t>(first); word <= static_cast<std::size_t>(last); word += 8) {
    uint64_t any = 1;  // the last few bins are looked at one by one
    if (word + sizeof any <= stands.size()) std::memcpy(&any, &stands[word], sizeof any);
    if (any == 0) continue;
    for (std::size_t bin = word; bin < word + 8 && bin <= static_cast<std::size_t>(last); ++bin) {
      if (stands[bin] != 0 && localPeakAt(levels, bin)) peaks[count++] = static_cast<uint16_t>(bin);
    }
  }
  if (count < static_cast<std::size_t>(voiceHarmonics)) return false;
  const std::span<const uint16_t> standing(peaks.data(), count);
  const float f0 = voicePitchOf(standing);
  if (f0 <= 0.0f) return false;
  for (const uint16_t peak : standing) {
    if (harmonicOf(peak, f0, 1.0f / f0) == 0) continue;
    for (std::size_t k = peak - 2u; k <= peak + 2u; ++k) stands[k] = 0;
  }
  return true;
}

}  // namespace

BinLevels salienceOf(const BinLevels& levels) {
  BinLevels salience{};
  for (std::size_t k = salienceReach; k + salienceReach < binCount; ++k) salience[k] = salienceAt(levels, k);
  return salience;
}

FineTemplate makeFineTemplate(std::span<const int16_t> samples) {
  FineTemplate t;
  const std::vector<SpectralFrame> frames = spectraOf(samples);
  // The same sound seen half a hop later: a line that is really there is there too.
  const std::vector<SpectralFrame> halfHopLater =
      spectraOf(samples.subspan(std::min<std::size_t>(samples.size(), frameHop / 2)));
  // Per bin, a level the pattern's sound rarely goes under.
  const BinLevels floor =
      quietLevels<binCount>(frames, [](const SpectralFrame& f) -> const BinLevels& { return f.bins; });
  float peak = silenceLevel;
  for (const SpectralFrame& f : frames) peak = std::max(peak, *std::max_element(f.bins.begin(), f.bins.end()));
  const int first = firstLineBin();
  const int last = lastLineBin();
  std::vector<BinLevels> salience;
  for (const SpectralFrame& f : frames) salience.push_back(salienceOf(f.bins));
  std::vector<BinLevels> laterSalience;
  for (const SpectralFrame& f : halfHopLater) laterSalience.push_back(salienceOf(f.bins));
  // Frame j half a hop later lies between frames j and j + 1: the line at frame j is seen there in frame j - 1
  // or j, at its bin or one beside it, and counts no more than it stands out there.
  const auto seenLater = [&](std::size_t j, std::size_t k) {
    float best = 0.0f;
    for (const std::size_t other : {j - 1, j}) {
      if (other >= laterSalience.size()) continue;
      const BinLevels& s = laterSalience[other];
      best = std::max({best, s[k - 1], s[k], s[k + 1]});
    }
    return best;
  };
  // A line that lasts: salient two frames before or after too, in a window that shares no sample with this
  // one, at its bin or one beside it. A chance peak of noise, which the overlapping frames beside it share, or
  // a click, does not last.
  const auto lasting = [&](std::size_t j, std::size_t k) {
    for (const std::size_t other : {j - 2, j + 2}) {
      if (other >= frames.size()) continue;
      const BinLevels& s = salience[other];
      if (std::max({s[k - 1], s[k], s[k + 1]}) >= lineSalience) return true;
    }
    return false;
  };
  for (std::size_t j = 0; j < frames.size(); ++j) {
    const BinLevels& level = frames[j].bins;
    for (int bin = first; bin <= last; ++bin) {
      const auto k = static_cast<std::size_t>(bin);
      if (!localPeakAt(level, k) || salience[j][k] < lineSalience || level[k] < floor[k] + lineAboveFloor ||
          level[k] < peak - lineBelowPeak || !lasting(j, k)) {
        continue;
      }
      const float stable = std::min(salience[j][k], seenLater(j, k));
      if (stable < lineSalience) continue;
      FineCell cell;
      cell.frame = static_cast<uint16_t>(j);
      cell.band = bandOfBin(bin);
      cell.level = level[k];
      cell.weight = std::min(stable - salienceFloor, salienceCap);
      for (std::size_t s = 0; s < pitchScales; ++s) {
        cell.bins[s] = static_cast<uint16_t>(std::clamp(static_cast<int>(std::lround(bin * scales[s])), 1, binCount - 2));
      }
      t.cells.push_back(cell);
      t.energy += static_cast<double>(cell.weight) * cell.weight;
      for (const uint16_t b : cell.bins) {
        for (int n = std::max(0, b - foreignReach); n <= std::min(binCount - 1, b + foreignReach); ++n) {
          t.ownBins.set(static_cast<std::size_t>(n));
        }
      }
    }
  }
  const auto count = static_cast<int>(frames.size());
  for (int s = 0; s <= templateSegments; ++s) {
    const int firstFrame = s * count / templateSegments;
    t.segmentStarts[static_cast<std::size_t>(s)] = static_cast<std::size_t>(
        std::lower_bound(t.cells.begin(), t.cells.end(), firstFrame,
                         [](const FineCell& c, int frame) { return c.frame < frame; }) -
        t.cells.begin());
  }
  return t;
}

FineHistory::FineHistory(int frames)
    : window_(std::max(1, frames)), ring_(static_cast<std::size_t>(window_ + 2)), levels_(ring_.size()) {}

void FineHistory::push(const BinLevels& levels) {
  newest_ = (newest_ + 1) % ring_.size();
  levels_[newest_] = levels;
  const BinLevels salience = salienceOf(levels);
  BinLevels& best = ring_[newest_];
  best.fill(0.0f);
  for (std::size_t k = 1; k + 1 < binCount; ++k) {
    best[k] = std::max({salience[k - 1], salience[k], salience[k + 1]}) - salienceFloor;
  }
  // Every bin first, then a band at a time: in noise, whether a bin is salient is as good as random, and a loop
  // that stops at a band's first standing bin would branch on it.
  const BinLevels& before = ring_[(newest_ + ring_.size() - 2) % ring_.size()];
  std::array<uint8_t, binCount> stands{};
  for (std::size_t k = 0; k < binCount; ++k) {
    stands[k] = static_cast<uint8_t>(int{salience[k] >= lineSalience} * int{before[k] >= lineSalience - salienceFloor});
  }
  const BandLayout& layout = bandLayout();
  const auto bandsOf = [&](std::bitset<bandCount>& bands) {
    for (std::size_t b = 0; b < bandCount; ++b) {
      uint8_t any = 0;
      for (auto k = static_cast<std::size_t>(layout.first[b]); k <= static_cast<std::size_t>(layout.last[b]); ++k) {
        any |= stands[k];
      }
      bands[b] = any != 0;
    }
  };
  bandsOf(standingWithVoice_);
  if (clearVoiceHarmonics(levels, stands)) {
    bandsOf(standing_);
  } else {
    standing_ = standingWithVoice_;
  }
}

FineHistory::Score FineHistory::score(const FineTemplate& t, double gain, const BandLevels& binNoise) const {
  if (t.energy <= 0.0) return {};
  // The centre window's frame j lies at newest - window + j; one frame early or late, one less or more.
  const std::size_t size = ring_.size();
  const std::size_t oldest = (newest_ + 1) % size;  // newest - window - 1: frame 0 one frame early
  std::array<std::array<std::array<float, 3>, templateSegments>, pitchScales> fit{};
  double heard = 0.0;
  for (std::size_t s = 0; s < templateSegments; ++s) {
    for (std::size_t i = t.segmentStarts[s]; i < t.segmentStarts[s + 1]; ++i) {
      const FineCell& c = t.cells[i];
      const float weight = heardWeight(c, gain, binNoise);
      if (weight <= 0.0f) continue;
      heard += static_cast<double>(weight) * weight;
      for (std::size_t d = 0; d < 3; ++d) {
        const BinLevels& held = ring_[(oldest + c.frame + d) % size];
        for (std::size_t p = 0; p < pitchScales; ++p) {
          fit[p][s][d] += weight * std::clamp(held[c.bins[p]], 0.0f, weight);
        }
      }
    }
  }
  double best = -1.0;
  Score result;
  for (std::size_t p = 0; p < pitchScales; ++p) {
    double sum = 0.0;
    for (std::size_t s = 0; s < templateSegments; ++s) sum += *std::max_element(fit[p][s].begin(), fit[p][s].end());
    if (sum > best) {
      best = sum;
      result.scale = p;
    }
  }
  for (std::size_t s = 0; s < templateSegments; ++s) {
    const auto& shifts = fit[result.scale][s];
    result.shifts[s] = static_cast<uint8_t>(std::max_element(shifts.begin(), shifts.end()) - shifts.begin());
  }
  result.fit = std::clamp(best / std::max(heard, minimumLinesHeard * t.energy), 0.0, 1.0);
  result.heard = heard / t.energy;
  return result;
}

double FineHistory::courseFit(const FineTemplate& t, const Score& fit, double gain, const BandLevels& binNoise) const {
  const std::size_t size = ring_.size();
  const std::size_t oldest = (newest_ + 1) % size;
  course_.clear();
  double total = 0.0;
  for (std::size_t s = 0; s < templateSegments; ++s) {
    for (std::size_t i = t.segmentStarts[s]; i < t.segmentStarts[s + 1]; ++i) {
      const FineCell& c = t.cells[i];
      const float weight = heardWeight(c, gain, binNoise);
      if (weight <= 0.0f) continue;
      const BinLevels& level = levels_[(oldest + c.frame + fit.shifts[s]) % size];
      const uint16_t b = c.bins[fit.scale];
      course_.push_back({std::max({level[b - 1u], level[b], level[b + 1u]}) - c.level, weight});
      total += weight;
    }
  }
  if (total <= 0.0) return 0.0;
  // The lines' own gain: the weighted median of how much louder than the pattern the input is at them. A voice
  // over some of them only raises those, and does not move the median far.
  std::sort(course_.begin(), course_.end(), [](const Lead& a, const Lead& b) { return a.lead < b.lead; });
  double below = 0.0;
  float median = course_.front().lead;
  for (const Lead& l : course_) {
    median = l.lead;
    below += l.weight;
    if (below >= total / 2.0) break;
  }
  double within = 0.0;
  for (const Lead& l : course_) within += std::abs(l.lead - median) <= courseTolerance ? l.weight : 0.0f;
  return within / total;
}

double FineHistory::foreignShare(const FineTemplate& t) const {
  const std::size_t size = ring_.size();
  const std::size_t onTime = (newest_ + 2) % size;  // newest - window: frame 0 on time
  double foreign = 0.0, total = 0.0;
  for (std::size_t i = 0; i < t.cells.size();) {
    // One frame's cells at a time: how loud the input is at the best of their bins, against its loudest line
    // elsewhere.
    const uint16_t frame = t.cells[i].frame;
    const BinLevels& level = levels_[(onTime + frame) % size];
    float own = silenceLevel;
    double weight = 0.0;
    for (; i < t.cells.size() && t.cells[i].frame == frame; ++i) {
      weight += t.cells[i].weight;
      for (const uint16_t b : t.cells[i].bins) own = std::max({own, level[b - 1u], level[b], level[b + 1u]});
    }
    total += weight;
    for (std::size_t k = salienceReach; k + salienceReach < binCount; ++k) {
      if (t.ownBins.test(k) || !localPeakAt(level, k) || level[k] <= own + foreignLead) continue;
      if (salienceAt(level, k) < lineSalience) continue;
      foreign += weight;
      break;
    }
  }
  return total > 0.0 ? foreign / total : 0.0;
}

}  // namespace detector
