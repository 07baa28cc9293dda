#include "detector/spectral_scorer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace detector {

namespace {
constexpr float energyStepDb = 5.0f;

// The features of the bands in the mask, the others 0.
BandLevels standingOf(const float* features, uint32_t bands) {
  BandLevels standing{};
  for (std::size_t b = 0; b < bandCount; ++b) standing[b] = (bands >> b & 1u) != 0 ? features[b] : 0.0f;
  return standing;
}
}

SpectralScorer::SpectralScorer(std::vector<const SpectralTemplate*> templates, std::vector<double> thresholds)
    : templates_(std::move(templates)),
      gates_(templates_.size(), 0.0),
      pitchGates_(templates_.size(), -otherPitchesReach),
      thresholds_(templates_.size(), 0.0),
      talkWay_(templates_.size(), false),
      window_(templates_.empty() ? 1 : std::max(1, templates_.front()->frames)),
      ring_(window_ + 2),
      fine_(window_),
      levels_(static_cast<std::size_t>(2 * ring_ * bandCount), silenceLevel),
      features_(static_cast<std::size_t>(2 * ring_ * bandCount), 0.0f),
      standingBands_(static_cast<std::size_t>(2 * ring_), 0u),
      voiceOnlyBands_(static_cast<std::size_t>(2 * ring_), 0u),
      windowFloors_(static_cast<std::size_t>(window_ * bandCount), std::numeric_limits<float>::lowest()),
      recent_(templates_.size()),
      pitchSums_(templates_.size()),
      gains_(templates_.size()),
      byLoudest_(templates_.size()) {
  highestFloor_.fill(std::numeric_limits<float>::lowest());
  std::iota(byLoudest_.begin(), byLoudest_.end(), std::size_t{0});
  std::stable_sort(byLoudest_.begin(), byLoudest_.end(), [this](std::size_t a, std::size_t b) {
    return templates_[a]->loudest.size() > templates_[b]->loudest.size();
  });
  for (std::size_t p = 0; p < thresholds.size() && p < templates_.size(); ++p) {
    const double share = templates_[p]->fineShare;
    gates_[p] = share < 1.0 ? (thresholds[p] - share) / (1.0 - share) : 0.0;
    pitchGates_[p] = gates_[p] - otherPitchesReach;
    thresholds_[p] = thresholds[p];
  }
  for (std::size_t p = 0; p < templates_.size(); ++p) {
    anyOtherPitches_ = anyOtherPitches_ || !templates_[p]->atOtherPitches.empty();
    const FineTemplate& lines = templates_[p]->fine;
    talkWay_[p] = lines.cells.size() >= minimumLines &&
                  lines.energy >= double{strongLineWeight} * strongLineWeight * static_cast<double>(lines.cells.size());
  }
}

void SpectralScorer::addStepEnergies(StepEnergies& energies, const float* features, float sign) {
  for (std::size_t b = 0; b < bandCount; ++b) {
    for (int k = 0; k < energySteps; ++k) {
      const float above = std::max(0.0f, features[b] - energyStepDb * static_cast<float>(k));
      energies[b][static_cast<std::size_t>(k)] += sign * above * above;
    }
  }
}

// The energy above a shift of `step` energy steps.
double SpectralScorer::bandEnergyAt(const StepEnergies& energies, std::size_t band, float step) {
  const auto k = static_cast<std::size_t>(step);
  if (k + 1 >= energySteps) return 0.0;
  const double part = step - static_cast<float>(k);
  const auto& e = energies[band];
  return std::max(0.0, e[k] + (e[k + 1] - e[k]) * part);
}

namespace {

constexpr std::size_t gainLanes = 4;

// Per band, 10·log10 of its bins: how far under the band's noise a bin's share of it lies.
const BandLevels& bandBinsDb() {
  static const BandLevels binsDb = [] {
    BandLevels db{};
    const BandLayout& layout = bandLayout();
    for (std::size_t b = 0; b < bandCount; ++b) {
      db[b] = 10.0f * std::log10(static_cast<float>(layout.last[b] - layout.first[b] + 1));
    }
    return db;
  }();
  return binsDb;
}

// The gains of up to gainLanes of the templates, by the rule of findGains, their sums side by side.
template <typename Template>
void gainsOf(std::span<const Template* const> all, std::span<const std::size_t> group, const float* levels,
             std::span<double> allGains) {
  std::array<const BandTemplate*, gainLanes> templates{};
  std::array<std::span<const TemplateCell>, gainLanes> loudest{};
  std::size_t longest = 0;
  for (std::size_t l = 0; l < group.size(); ++l) {
    templates[l] = all[group[l]];
    loudest[l] = templates[l]->loudest;
    longest = std::max(longest, loudest[l].size());
  }
  std::array<double, gainLanes> loud{};
  for (std::size_t i = 0; i < longest; ++i) {
    for (std::size_t l = 0; l < gainLanes; ++l) {
      if (i < loudest[l].size()) loud[l] += levels[loudest[l][i].at];
    }
  }
  std::array<double, gainLanes> mean{};
  for (std::size_t l = 0; l < group.size(); ++l) {
    mean[l] = (loud[l] - templates[l]->loudestLevelSum) / static_cast<double>(std::max<std::size_t>(loudest[l].size(), 1));
  }
  std::array<double, gainLanes> lower{};
  std::array<int, gainLanes> lowerCount{};
  for (std::size_t i = 0; i < longest; ++i) {
    for (std::size_t l = 0; l < gainLanes; ++l) {
      if (i >= loudest[l].size()) continue;
      // Without a branch: which cells lie at or below the mean is as good as random, and adding 0 changes no sum.
      const double difference = levels[loudest[l][i].at] - loudest[l][i].level;
      const bool below = difference <= mean[l];
      lower[l] += below ? difference : 0.0;
      lowerCount[l] += below ? 1 : 0;
    }
  }
  for (std::size_t l = 0; l < group.size(); ++l) {
    allGains[group[l]] = lowerCount[l] > 0 ? (mean[l] + lower[l] / lowerCount[l]) / 2.0 : mean[l];
  }
}

}  // namespace

// The gain of each pattern: the mean of the input's level less the pattern's over its loudest cells, averaged
// with the mean over those of them at or below it. What else is in the room only ever adds to a cell, so the lower
// cells tell the sound's own loudness better; a part of the pattern missing from the input pulls them down, so
// they do not decide alone. The patterns are taken gainLanes at a time, their sums side by side: each adds its
// cells in the order it would alone, to the same gain, but the chains of additions overlap instead of each
// waiting on the last; those of the most loudest cells go together, so few chains go on alone after the others.
void SpectralScorer::findGains() {
  const float* levels = &levels_[static_cast<std::size_t>(windowStart(0)) * bandCount];
  const std::span<const std::size_t> order(byLoudest_);
  for (std::size_t first = 0; first < order.size(); first += gainLanes) {
    gainsOf(std::span<const SpectralTemplate* const>(templates_),
            order.subspan(first, std::min(gainLanes, order.size() - first)), levels, gains_);
  }
}

SpectralScorer::SegmentSums SpectralScorer::sumsOf(const BandTemplate& t, double gain, bool standing, bool voice,
                                                   int framesAgo, const StepEnergies& energies) const {
  const std::size_t first = static_cast<std::size_t>(windowStart(framesAgo)) * bandCount;
  const float* features = &features_[first];
  SegmentSums sums;
  sums.gain = gain;
  // Band by band, in loops without branches that the compiler vectorises.
  BandLevels shift;
  BandLevels offset;
  BandLevels step;
  const auto gainLevel = static_cast<float>(gain);
  for (std::size_t b = 0; b < bandCount; ++b) {
    shift[b] = std::max(0.0f, static_cast<float>(t.heardFrom[b] + gain) - floorAndMargin_[b]);
  }
  for (std::size_t b = 0; b < bandCount; ++b) offset[b] = gainLevel - floorAndMargin_[b] - shift[b];
  for (std::size_t b = 0; b < bandCount; ++b) step[b] = shift[b] / energyStepDb;
  for (std::size_t b = 0; b < bandCount; ++b) {
    if (t.ownBands[b] > 0.0f) sums.ownBandsEnergy += bandEnergyAt(energies, b, step[b]);
  }
  for (std::size_t b = 0; b < bandCount && standing; ++b) {
    if (t.ownBands[b] > 0.0f) sums.ownBandsStanding += bandEnergyAt(standingEnergy_, b, step[b]);
  }
  // A pattern its own beeps match as well as itself is like every ding of its pitch: without a voice's steady
  // harmonics counted against it, a ding under talk would be it.
  for (std::size_t b = 0; b < bandCount && standing && voice; ++b) {
    if (t.ownBands[b] > 0.0f) sums.ownBandsStanding += bandEnergyAt(voiceOnlyEnergy_, b, step[b]);
  }
  // The bands whose loudest cell does not rise out of the noise add nothing in any segment; in a loud room that
  // is most of them, and skipping them spares a mispredicted branch each.
  std::array<uint8_t, bandCount> rising;
  std::size_t risingCount = 0;
  for (std::size_t b = 0; b < bandCount; ++b) {
    rising[risingCount] = static_cast<uint8_t>(b);
    risingCount += t.bandTop[b] + offset[b] > 0.0f ? 1 : 0;
  }
  for (std::size_t s = 0; s < templateSegments; ++s) {
    float matched = 0.0f, expected = 0.0f, heard = 0.0f, heardRaw = 0.0f;
    for (std::size_t r = 0; r < risingCount; ++r) {
      const std::size_t b = rising[r];
      // The band's cells loudest first: once one does not rise out of the noise, none after it does.
      for (std::size_t i = t.bandStarts[s][b]; i < t.bandStarts[s][b + 1]; ++i) {
        const TemplateCell& c = t.cells[i];
        const float above = c.level + offset[b];
        if (above <= 0.0f) break;
        const float weight = std::min(above, featureCeiling);
        const float held = std::max(0.0f, features[c.at] - shift[b]);
        heardRaw += held * held;
        // Far louder than the sound would be: something else covers the cell, which then tells nothing of it.
        if (held > weight + maskedExcess) continue;
        const float credited = std::min(held, weight + excessCredit);
        matched += weight * credited;
        expected += weight * weight;
        heard += credited * credited;
      }
    }
    sums.matched[s] = matched;
    sums.expected[s] = expected;
    sums.heard[s] = heard;
    sums.heardRaw[s] = heardRaw;
  }
  return sums;
}

SpectralScorer::BandScores SpectralScorer::scoreAround(const std::array<SegmentSums, 3>& recent,
                                                      double referenceEnergy) {
  double matched = 0.0, expected = 0.0, heard = 0.0, heardRaw = 0.0;
  for (std::size_t s = 0; s < templateSegments; ++s) {
    double best = -1.0;
    std::size_t chosen = 1;
    for (std::size_t d = 0; d < 3; ++d) {
      const double fit = recent[d].matched[s] / (recent[d].expected[s] + recent[d].heard[s] + 1.0);
      if (fit > best) {
        best = fit;
        chosen = d;
      }
    }
    matched += recent[chosen].matched[s];
    expected += recent[chosen].expected[s];
    heard += recent[chosen].heard[s];
    heardRaw += recent[chosen].heardRaw[s];
  }
  const double norm = std::max(expected, minimumHeard * referenceEnergy) + heard;
  const auto scoreWith = [&](double elsewhere) {
    const double all = norm + quietCellWeight * std::max(0.0, elsewhere);
    return all > 0.0 ? std::clamp(2.0 * matched / all, 0.0, 1.0) : 0.0;
  };
  return {scoreWith(recent[1].ownBandsEnergy - heardRaw), scoreWith(recent[1].ownBandsStanding - heardRaw)};
}

// The bands' score of a pattern at its other pitches, the best of them: each pitch's sums of the three windows
// around, as the pattern's own, each window's made when it was the newest. A pitch looked at a frame before needs
// only the newest window's; one not looked at then has the older ones made now, from the frames still held.
double SpectralScorer::bandsAtOtherPitches(std::size_t pattern) {
  const SpectralTemplate& t = *templates_[pattern];
  std::vector<PitchSums>& pitches = pitchSums_[pattern];
  pitches.resize(t.atOtherPitches.size());
  double best = 0.0;
  for (std::size_t k = 0; k < pitches.size(); ++k) {
    const BandTemplate& pitched = t.atOtherPitches[k];
    PitchSums& sums = pitches[k];
    const auto sumsAt = [&](int framesAgo, const StepEnergies& energies) {
      const std::array<const BandTemplate*, 1> one{&pitched};
      const std::array<std::size_t, 1> first{0};
      std::array<double, 1> gain{};
      gainsOf(std::span<const BandTemplate* const>(one), first,
              &levels_[static_cast<std::size_t>(windowStart(framesAgo)) * bandCount], gain);
      return sumsOf(pitched, gain[0], false, false, framesAgo, energies);
    };
    if (sums.newestFrame == framesSeen_ - 1) {
      sums.recent[0] = sums.recent[1];
      sums.recent[1] = sums.recent[2];
    } else {
      sums.recent[0] = sumsAt(2, stepEnergy_);  // its own-band energy is not read
      sums.recent[1] = sumsAt(1, previousStepEnergy_);
    }
    sums.recent[2] = sumsAt(0, stepEnergy_);
    sums.newestFrame = framesSeen_;
    best = std::max(best, scoreAround(sums.recent, pitched.referenceEnergy).all);
  }
  return best;
}

// The highest floor of the window per band is kept as it goes, and looked for again among the window's floors
// only when the frame that held it leaves: the floor mostly rises slowly or flickers, so that is seldom.
BandLevels SpectralScorer::comparisonFloor() {
  BandLevels now = floor_.floor();
  ++floorFrames_;
  // The window's floors in a ring of their own, beside the frames' (which holds two frames more).
  floorSlot_ = (floorSlot_ + 1) % window_;
  float* stored = &windowFloors_[static_cast<std::size_t>(floorSlot_) * bandCount];
  for (std::size_t b = 0; b < bandCount; ++b) {
    stored[b] = floor_.started() ? now[b] : std::numeric_limits<float>::lowest();
    if (stored[b] >= highestFloor_[b]) {
      highestFloor_[b] = stored[b];
      highestFloorAt_[b] = floorFrames_;
    } else if (floorFrames_ - highestFloorAt_[b] >= window_) {
      highestFloor_[b] = std::numeric_limits<float>::lowest();
      for (int age = 0; age < window_; ++age) {
        const auto at = static_cast<std::size_t>((floorSlot_ - age + window_) % window_) * bandCount + b;
        if (windowFloors_[at] > highestFloor_[b]) {
          highestFloor_[b] = windowFloors_[at];
          highestFloorAt_[b] = floorFrames_ - age;
        }
      }
    }
    now[b] = std::max(now[b], highestFloor_[b] - floorDropHeard);
  }
  return now;
}

void SpectralScorer::feed(const SpectralFrame& frame, std::span<double> scores) {
  const BandLevels& levels = frame.bands;
  fine_.push(frame.bins);
  const BandLevels features = featuresAbove(levels, floor_.floor());
  floor_.update(levels);
  position_ = (position_ + 1) % ring_;
  const BandLevels floor = comparisonFloor();
  const BandLevels& margins = bandMargins();
  const BandLevels& binsDb = bandBinsDb();
  for (std::size_t b = 0; b < bandCount; ++b) {
    floorAndMargin_[b] = floor[b] + margins[b];
    binNoise_[b] = floor[b] - binsDb[b];
  }
  // The frame leaving the window is the oldest but two of the ring; the new one goes where the oldest was.
  if (anyOtherPitches_) previousStepEnergy_ = stepEnergy_;
  const auto leavingFrame = static_cast<std::size_t>((position_ + 2) % ring_);
  const std::size_t leaving = leavingFrame * bandCount;
  addStepEnergies(stepEnergy_, &features_[leaving], -1.0f);
  const uint32_t left = standingBands_[leavingFrame];
  addStepEnergies(standingEnergy_, standingOf(&features_[leaving], left).data(), -1.0f);
  addStepEnergies(stepEnergy_, features.data(), 1.0f);
  const auto standing = static_cast<uint32_t>(fine_.standingBands().to_ulong());
  addStepEnergies(standingEnergy_, standingOf(features.data(), standing).data(), 1.0f);
  // The bands where only a voice's harmonics stand: in most frames none.
  const uint32_t leftVoiceOnly = voiceOnlyBands_[leavingFrame];
  if (leftVoiceOnly != 0) addStepEnergies(voiceOnlyEnergy_, standingOf(&features_[leaving], leftVoiceOnly).data(), -1.0f);
  const auto voiceOnly = static_cast<uint32_t>(fine_.standingBandsWithVoice().to_ulong()) & ~standing;
  if (voiceOnly != 0) addStepEnergies(voiceOnlyEnergy_, standingOf(features.data(), voiceOnly).data(), 1.0f);
  // Stored at position_ and position_ + ring_, the window oldest to newest is windowStart(0) .. position_ + ring_.
  for (const int at : {position_, position_ + ring_}) {
    const auto start = static_cast<std::size_t>(at) * bandCount;
    std::copy(levels.begin(), levels.end(), levels_.begin() + static_cast<std::ptrdiff_t>(start));
    std::copy(features.begin(), features.end(), features_.begin() + static_cast<std::ptrdiff_t>(start));
    standingBands_[static_cast<std::size_t>(at)] = standing;
    voiceOnlyBands_[static_cast<std::size_t>(at)] = voiceOnly;
  }
  ++framesSeen_;
  // The first score takes the sums of the windows ending at the last three frames of the first whole window and
  // the two after it: before those, no sums are needed (a short recording, as enrolment hears, is mostly that).
  if (framesSeen_ < window_) {
    std::fill_n(scores.begin(), templates_.size(), 0.0);
    return;
  }
  findGains();
  for (std::size_t p = 0; p < templates_.size(); ++p) {
    std::array<SegmentSums, 3>& recent = recent_[p];
    recent[0] = recent[1];
    recent[1] = recent[2];
    recent[2] = sumsOf(*templates_[p], gains_[p], talkWay_[p], templates_[p]->foreignLinesVeto, 0, stepEnergy_);
    if (framesSeen_ < window_ + 2) {
      scores[p] = 0.0;
      continue;
    }
    // Below its gate the bands' score cannot reach the threshold even with every line held, so the lines are
    // not looked at and count as none.
    const SpectralTemplate& t = *templates_[p];
    BandScores bands = scoreAround(recent, t.referenceEnergy);
    if (bands.all >= pitchGates_[p] && !t.atOtherPitches.empty()) {
      bands.all = std::max(bands.all, bandsAtOtherPitches(p));
    }
    const double underTalk = talkWay_[p] ? bands.standingOnly : 0.0;
    FineHistory::Score lines;
    if ((t.fineShare > 0.0 || talkWay_[p]) && std::max(bands.all, underTalk) >= gates_[p]) {
      lines = fine_.score(t.fine, recent[1].gain, binNoise_);
    }
    // Under talk its lines must hold: well, for a pattern whose lines count in its score, or a little less if they
    // follow its own course (as a beep of its pitch, which holds them too, does not).
    const bool underTalkHeld =
        underTalk > bands.all &&
        ((t.fineShare > 0.0 && lines.fit >= talkLinesFit) ||
         (lines.fit >= talkCourseLinesFit && fine_.courseFit(t.fine, lines, recent[1].gain, binNoise_) >= talkLinesCourse));
    const double share = t.fineShare * lines.heard;
    scores[p] = (1.0 - share) * std::max(bands.all, underTalkHeld ? underTalk : 0.0) + share * lines.fit;
    if (t.foreignLinesVeto && scores[p] >= thresholds_[p]) {
      scores[p] *= std::min(1.0, (1.0 - fine_.foreignShare(t.fine)) / (1.0 - foreignShareTolerated));
    }
  }
}

}  // namespace detector
