#pragma once
// A pattern as the spectral detector hears it: the cells (frame, band) of its 3.0 s where it stands out of its
// own room, with their levels; the loudest of them, which tell how loud it is playing in the input; and the
// floor it was recorded over, below which it says nothing.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "detector/fine_check.hpp"
#include "detector/spectral_front_end.hpp"

namespace detector {
// Cells within this much of the pattern's loudest one tell its loudness in the input.
inline constexpr float loudestCellsRange = 12.0f;
// A pattern with at least minimumLines lines (fine_check.hpp) is scored up to lineShare on them, the rest on its
// bands: the whole share when its lines hold in its own samples with the frames falling elsewhere by
// reliableFit or better, none at unreliableFit or worse, in between in proportion.
inline constexpr std::size_t minimumLines = 12;
inline constexpr double lineShare = 0.5;
inline constexpr double reliableFit = 0.9;
inline constexpr double unreliableFit = 0.6;

struct TemplateCell {
  uint16_t at = 0;  // frame * bandCount + band
  uint8_t band = 0;
  float level = 0.0f;  // dB
};

// What the bands' comparison knows of a pattern, at one pitch.
struct BandTemplate {
  int frames = 0;
  std::vector<TemplateCell> cells;    // the heard cells, by segment; in a segment by band, loudest first
  std::vector<TemplateCell> loudest;  // the loudest of them
  std::array<std::size_t, templateSegments + 1> segmentStarts{};  // ranges of `cells`, by frame
  std::array<std::array<std::size_t, bandCount + 1>, templateSegments> bandStarts{};  // in each segment, by band
  BandLevels bandTop{};     // per band, its loudest cell's level (the lowest float for a band without cells)
  BandLevels heardFrom{};   // per band, the level above which the pattern was heard: its floor and margin
  BandLevels ownBands{};    // 1 on the bands the pattern is heard in and their neighbours, else 0
  double loudestLevelSum = 0.0;
  double referenceEnergy = 0.0;  // the squared weights of the pattern heard with its peak 20 dB above the floor
  std::array<float, bandCount> bandWeight{};  // per band, dB above the pattern's floor summed over time
};

// A player 2 % fast or slow moves a pattern's pitch by 2 %, and a partial near a band's edge into the next band,
// where its bands no longer match. A pattern whose own beeps match it as well as it matches itself (a tone, a
// ding: its pitch is most of what it is) is also heard as its recording played at these pitches. Others are
// not: their lines look for them up to 2 % off already, and a wider net of pitches for their bands lets other
// sounds that nearly match them be heard as them.
inline constexpr std::array<double, 2> otherPitches{0.98, 1.02};

struct SpectralTemplate : BandTemplate {
  // For a pattern whose own beeps match it as well as it matches itself, its bands played at otherPitches
  // (addOtherPitches), else none: the scorer takes the best of them and its own where its own come near its
  // threshold (spectral_scorer.hpp).
  std::vector<BandTemplate> atOtherPitches;
  FineTemplate fine;  // its lines, for the closer look
  double fineShare = 0.0;  // how much the lines count in the score: 0 for a pattern with too few of them
  // A pattern that beeps of its own pitch match as well as it matches itself (its threshold could not be set
  // above its decoys) is not heard where another sound's line stands louder than its own (fine_check.hpp).
  bool foreignLinesVeto = false;
};

// Samples played `pitch` times as fast (a player off speed: its pitch and its time alike, by libsoxr), to the
// same length: played faster, the room at its end goes on, mirrored.
std::vector<int16_t> playedAtPitch(std::span<const int16_t> samples, double pitch);

// The template of a pattern's samples (3.0 s of them; any length of at least one frame works).
SpectralTemplate makeTemplate(std::span<const int16_t> samples);

// Adds to a template its bands played at otherPitches, from the samples it was made of.
void addOtherPitches(SpectralTemplate& t, std::span<const int16_t> samples);

}  // namespace detector
