#pragma once
// The closer look: where the bands say a pattern may be playing, its partials are looked for bin by bin. A chime's,
// a bell's or a beep's energy stands in a few lines of 12 Hz that hold still as long as a note lasts; a voice's
// harmonics move with its pitch, noise has no lines, and another ding of about the same pitch puts its lines some
// bins away. A bin's salience is how far its level stands above the mean of the bins three either side (a steady
// partial's main lobe is narrower than that, so it stands out by 30 dB and more; noise's chance peaks by a few dB).
// A pattern's lines are the cells (frame, bin) where its level is a local peak of a salience over lineSalience, well
// above its own floor (makeFineTemplate); each weighs its salience above salienceFloor, at most salienceCap. The
// input holds a line when a bin at or beside it is salient: the fine score is Σ w·min(c, w) / Σ w², w the pattern's
// weight and c the input's salience above salienceFloor, 0 .. 1. Salience is a ratio of nearby levels, so loudness
// and a room's colour barely move it, and it is looked at only at the pattern's own lines, so a voice's harmonics
// elsewhere do not spoil it, though a voice louder than the line right beside it does. A player 2 % fast or slow
// moves the lines by 2 % in pitch and the notes by up to a frame or two in time: the lines are looked for at
// pitchScales scales from 0.98 to 1.02, each of the template's segments one frame early, on time or one frame late,
// and the best fit is the score.

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

#include "detector/spectral_front_end.hpp"

namespace detector {

// The bands' template and the lines are both matched in this many pieces of the pattern's time, each of which
// may lie a frame early or late.
inline constexpr int templateSegments = 6;

inline constexpr float salienceFloor = 6.0f;
inline constexpr float lineSalience = 9.0f;
inline constexpr float salienceCap = 24.0f;
inline constexpr int pitchScales = 5;
inline constexpr int salienceReach = 3;  // bins either side a line is measured against
inline constexpr float noiseFlicker = 3.0f;  // dB: how far a line must rise over a bin's mean noise to stand out
inline constexpr float courseTolerance = 4.0f;  // dB: how far a line's level may stray from the pattern's course

// Per bin, how far its level stands above the mean of the bins salienceReach either side (0 at the edges).
BinLevels salienceOf(const BinLevels& levels);

struct FineCell {
  uint16_t frame = 0;
  uint8_t band = 0;  // the band the line lies in
  float level = 0.0f;  // the pattern's level there, dB
  float weight = 0.0f;
  std::array<uint16_t, pitchScales> bins{};  // the line's bin at each pitch scale, the middle one unscaled
};

struct FineTemplate {
  std::vector<FineCell> cells;  // in frame order
  std::array<std::size_t, templateSegments + 1> segmentStarts{};
  double energy = 0.0;  // Σ w²
  std::bitset<binCount> ownBins;  // the bins of its lines at every pitch scale, and foreignReach bins either side
};

// A line of the input stands for another sound than the pattern's when it lies more than foreignReach bins from
// every line of the pattern and is louder than the input at the pattern's own lines by more than foreignLead dB:
// a ding or a tune's note an octave or a twelfth below, whose overtone falls on the pattern's line, or a louder
// sound of another pitch that happens to hold one of the pattern's lines too.
inline constexpr int foreignReach = 2;
inline constexpr float foreignLead = 6.0f;

// The lines of a pattern's samples (an empty template when it has none). A line must stand 20 dB above its
// bin's floor in the pattern (no chance peak of the room's noise does), last (be salient two frames before or
// after too, in a window of its own) and be there also when the frames are taken half a hop later, so a chirp
// faster than the frames, whose lines come and go with where a frame falls, gives none.
FineTemplate makeFineTemplate(std::span<const int16_t> samples);

// The input's salience over the last window of `frames` frames and the two around it, and the fine score of a
// template against them.
class FineHistory {
 public:
  explicit FineHistory(int frames);

  void push(const BinLevels& levels);

  struct Score {
    double fit = 0.0;    // 0 .. 1
    double heard = 0.0;  // the part of the template's Σ w² that rises out of the input's noise, 0 .. 1
    std::size_t scale = 0;  // the pitch scale of the best fit
    std::array<uint8_t, templateSegments> shifts{};  // each segment's frame shift of the best fit: 0 early .. 2 late
  };
  // The score of the window that ended one frame before the newest, for the pattern playing `gain` dB louder
  // than recorded over noise of `binNoise` dB a bin in each band. A line counts no more than it would rise out of
  // that noise (less the noise's own flicker), and not at all when it would not rise; a template of which less
  // than minimumHeard would rise is scored as if that much had.
  Score score(const FineTemplate& t, double gain, const BandLevels& binNoise) const;

  // Of the lines of a score's best fit, the part of their weight whose level follows the pattern's own course: the
  // input at each line louder than the pattern there by within courseTolerance of the median of them all. A
  // chime's partials fade and a steady beep of its pitch does not, so the beep holds the lines' bins but not their
  // course; a voice over a few of the lines raises only those.
  double courseFit(const FineTemplate& t, const Score& fit, double gain, const BandLevels& binNoise) const;

  // The bands of the newest frame that hold a standing line: a bin salient by lineSalience that was salient by
  // as much two frames earlier, at it or a bin beside it. A chime's partial or a tune's note stands; a voice's
  // harmonics glide through the bins, and noise's chance peaks stand only now and then. Where a vowel holds its
  // pitch, its harmonics stand too, but as the harmonics of one pitch a voice could have: they stand for no line
  // here, and do in standingBandsWithVoice.
  const std::bitset<bandCount>& standingBands() const { return standing_; }
  const std::bitset<bandCount>& standingBandsWithVoice() const { return standingWithVoice_; }

  // Of the same window played on time, the part of the template's Σ w per frame that falls in frames where a
  // line foreign to the pattern stands louder than the input at the pattern's lines, 0 .. 1.
  double foreignShare(const FineTemplate& t) const;

 private:
  int window_;
  std::vector<BinLevels> ring_;  // window_ + 2 frames' salience, each bin the best of it and its neighbours
  std::vector<BinLevels> levels_;  // the same frames' levels
  std::bitset<bandCount> standing_;
  std::bitset<bandCount> standingWithVoice_;
  std::size_t newest_ = 0;
  struct Lead {
    float lead = 0.0f;  // dB: the input's level at a line less the pattern's
    float weight = 0.0f;
  };
  mutable std::vector<Lead> course_;  // courseFit's, kept so it does not allocate each time
};

}  // namespace detector
