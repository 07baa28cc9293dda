#pragma once
// The spectral detector's score: for every frame of the input and every pattern, how well the last 3.0 s match
// the pattern, from 0 (nothing alike) to 1 (the same sound, however loud).
//
// The pattern's loudest cells tell how loud it would be playing now (the gain: the input's level there less the
// pattern's). At that gain each cell of the pattern either rises above the noise or is drowned by it, where the
// noise is the input's floor or the pattern's own, raised by the gain, whichever is higher: noise takes cells
// out of the comparison rather than spoiling it, and a quiet room does not show the input more of a sound's
// fading tail than the pattern holds. The input's floor is the one the window was heard in: where it fell
// within the window by more than floorDropHeard (a recording that stopped dead into a quieter one), the highest
// it stood there less that, for the window's older frames were measured against it and say nothing of what
// lay below it. Over the cells that rise, what they should hold (the pattern's level
// above that floor) and what they do hold (the input's, never counted more than excessCredit above what
// they should) are compared as 2·Σ(should·do) / (Σ should² + Σ do² + quietCellWeight · the input's energy in
// the rest of the pattern's own bands). That last term lets a note of the pattern's pitch that starts or stops
// at other times count against it, so a tone does not match every note of its pitch, while speech over the
// sound, spread over every band and louder than the sound in some of its cells, drowns it far less. A pattern of
// which little would rise is scored as if more of it had (minimumHeard of its energy at 20 dB above the floor),
// so a window of noise does not match the pattern's one loudest cell. A cell that holds more than maskedExcess
// above what it should is covered by another sound (a voice, a tune) and is left out of the comparison, though
// not counted as energy elsewhere; the floor of minimumHeard keeps a window so covered from matching on the few
// cells left. Each of the template's segments is matched one frame early, on time or one frame late, whichever
// fits it best (a sound played up to about 2 % faster or slower still lines up), so the score of the window
// ending at a frame is known one frame later.
//
// A pattern whose own beeps match it as well as it matches itself (a tone, a ding: its threshold at the ceiling)
// has its bands also at 2 % lower and higher pitches (spectral_template.hpp), scored the same way where its own
// bands' score comes within otherPitchesReach of the point from which its lines could lift it to its threshold;
// the best of the three is its bands' score. A tone played off speed whose partial crossed into the next band
// still matches, and where the bands see nothing the other pitches cost nothing.
//
// A pattern with lines of its own (fine_check.hpp: a chime's, a bell's, a beep's partials) is then looked at
// closer: its score is (1 - s)·bands + s·lines, where bands is the score above, lines the fine score at the same
// gain, and s its template's lineShare times the part of its lines that would rise out of the input's noise. So
// in a quiet room the lines count for half (another ding of about its pitch, which the bands cannot tell from
// it, puts its lines elsewhere), and in loud noise, where few of them would show, the bands decide. Where the
// bands' score is so low that even every line held could not lift the score to the pattern's threshold, the
// lines are not looked at (they count as none): the closer look costs only where the bands see a candidate.
//
// A pattern with foreignLinesVeto (one that beeps of its pitch match as well as it matches itself) scores, at or
// above its threshold, that score times (1 - f) / (1 - foreignShareTolerated), at most 1, where f is the share of
// its lines' frames in which a foreign line outsounds its own (fine_check.hpp): a ding an octave below it, whose
// overtone is the pattern's one line, or a louder tune, is another sound. Up to half its frames may be outsounded
// (a note of music under it) before the score falls.
//
// Talk over the sound fills the pattern's bands outside its cells, and counted against it there the voice hides most
// patterns. A pattern whose lines stand out strongly (at least minimumLines of them, the root mean square of their
// weights strongLineWeight or more: a chime's, a doorbell's, not the weak lines of knocks or a ring, which a voice's
// harmonics hold too) has a second way to be heard under talk: where its lines hold, the bands' score with only the
// sound that stands in lines in the pattern's bands (a tone of its pitch stands, a voice's gliding harmonics do not,
// nor do the steady ones of a held vowel, but for a pattern with foreignLinesVeto; fine_check.hpp), less all that
// its cells hold, counted against it takes the place of the bands' score if it is
// higher. The lines hold when they hold by talkLinesFit or better and count in the pattern's score, or by
// talkCourseLinesFit or better and follow the pattern's own course (talkLinesCourse of their weight or more within
// courseTolerance of it, fine_check.hpp): so a pattern whose lines a beep of its pitch holds as well as it does, and
// which is therefore scored on its bands alone, has this way too. The pattern's own partials stand in its cells, so
// under talk little or nothing is left against it; a steady beep of its pitch holds the lines but not their course
// where the pattern fades, and stands in the pattern's bands where its cells are quiet; a voice alone does not hold
// the lines.

#include <cstdint>
#include <span>
#include <vector>

#include "detector/noise_floor.hpp"
#include "detector/spectral_template.hpp"

namespace detector {

inline constexpr double quietCellWeight = 0.2;
inline constexpr float excessCredit = 6.0f;
inline constexpr double minimumHeard = 0.25;
inline constexpr float maskedExcess = 8.0f;
inline constexpr double foreignShareTolerated = 0.5;
inline constexpr float strongLineWeight = 16.0f;
inline constexpr double talkLinesFit = 0.75;
inline constexpr double talkCourseLinesFit = 0.65;
inline constexpr double talkLinesCourse = 0.75;
inline constexpr float floorDropHeard = 6.0f;
inline constexpr double otherPitchesReach = 0.2;

class SpectralScorer {
 public:
  // The templates must all have the same number of frames, and outlive the scorer. With thresholds (one per
  // template), the lines are looked at only where the score could reach its template's threshold.
  explicit SpectralScorer(std::vector<const SpectralTemplate*> templates, std::vector<double> thresholds = {});

  // Takes the next frame and writes one score per template into `scores`. The scores are those of the window
  // that ended one frame before this one; 0 until a whole window has been heard.
  void feed(const SpectralFrame& frame, std::span<double> scores);

  std::size_t patterns() const { return templates_.size(); }

 private:
  struct SegmentSums {
    std::array<float, templateSegments> matched{};
    std::array<float, templateSegments> expected{};  // what the rising cells should hold, squared
    std::array<float, templateSegments> heard{};     // what they do hold, credited, squared
    std::array<float, templateSegments> heardRaw{};  // the same, not credited
    double ownBandsEnergy = 0.0;                     // the input's squared features in the pattern's bands
    double ownBandsStanding = 0.0;                   // the same, of bands where a line stands
    double gain = 0.0;                               // dB: how much louder than recorded it plays
  };
  void findGains();
  static constexpr int energySteps = 7;
  using StepEnergies = std::array<std::array<double, energySteps>, bandCount>;
  // The sums of the window that ended framesAgo (0 .. 2) frames before the newest, with `energies` the running
  // energies of that window; with standing (of the newest window only), also the energy of the sound that stands
  // in lines in the pattern's bands, and with voice also where only a voice's harmonics stand.
  SegmentSums sumsOf(const BandTemplate& t, double gain, bool standing, bool voice, int framesAgo,
                     const StepEnergies& energies) const;
  struct BandScores {
    double all = 0.0;           // the bands' score
    double standingOnly = 0.0;  // the same with only the other sound that stands in lines counted against it
  };
  static BandScores scoreAround(const std::array<SegmentSums, 3>& recent, double referenceEnergy);
  double bandsAtOtherPitches(std::size_t pattern);
  // Where in levels_ and features_ the window that ended framesAgo frames before the newest begins.
  int windowStart(int framesAgo) const { return position_ + 3 - framesAgo; }
  // The floor the window is compared over: the input's, or where it fell within the window by more than
  // floorDropHeard, the highest it stood there less that.
  BandLevels comparisonFloor();
  static void addStepEnergies(StepEnergies& energies, const float* features, float sign);
  static double bandEnergyAt(const StepEnergies& energies, std::size_t band, float step);

  std::vector<const SpectralTemplate*> templates_;
  std::vector<double> gates_;  // per template, the bands' score below which the lines cannot lift it to threshold
  std::vector<double> pitchGates_;  // per template, the bands' score from which its other pitches are looked at
  std::vector<double> thresholds_;  // per template, its threshold (0 when none was given)
  std::vector<bool> talkWay_;       // per template, whether its lines are strong enough for the way under talk
  int window_ = 0;
  int ring_ = 0;  // frames held: the window and the two before it, for the sums of the three windows around
  FineHistory fine_;
  NoiseFloor floor_;
  BandLevels floorAndMargin_{};
  BandLevels binNoise_{};  // the floor's level a bin in each band
  // The last window's levels and features, frame after frame, each frame stored twice so a window is contiguous.
  std::vector<float> levels_;
  std::vector<float> features_;
  std::vector<uint32_t> standingBands_;  // per frame, a bit for each band that holds a standing line
  std::vector<uint32_t> voiceOnlyBands_;  // and for each band where only a voice's harmonics stand
  std::vector<float> windowFloors_;      // per frame of the window, the floor after it (lowest before it starts)
  BandLevels highestFloor_{};            // per band, the highest of the window's floors (lowest at first)
  std::array<int64_t, bandCount> highestFloorAt_{};  // and the frame (of floorFrames_) that holds it
  int64_t floorFrames_ = 0;
  int floorSlot_ = 0;                    // where the newest frame's floor is
  // Per band, the window's sum of max(0, feature - 5 dB·k)² for k = 0 .. energySteps - 1, of all features, of
  // the standing ones and of those where only a voice's harmonics stand.
  StepEnergies stepEnergy_{};
  // The same of the window that ended a frame earlier, kept only when a template has other pitches to read it.
  StepEnergies previousStepEnergy_{};
  bool anyOtherPitches_ = false;
  StepEnergies standingEnergy_{};
  StepEnergies voiceOnlyEnergy_{};
  int position_ = 0;
  int64_t framesSeen_ = 0;
  // Per pattern, the sums of the last three windows (oldest first).
  std::vector<std::array<SegmentSums, 3>> recent_;
  struct PitchSums {
    std::array<SegmentSums, 3> recent;
    int64_t newestFrame = -1;  // framesSeen_ when recent[2] was made
  };
  std::vector<std::vector<PitchSums>> pitchSums_;  // per pattern, per other pitch
  std::vector<double> gains_;  // per pattern, the newest window's
  std::vector<std::size_t> byLoudest_;  // the patterns, those of the most loudest cells first
};

}  // namespace detector
