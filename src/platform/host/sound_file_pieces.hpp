#pragma once
// A sound file cut into pieces that decode on their own: piece k is the card's samples k * M .. (k + 1) * M - 1,
// made from the file's frames k * N .. (k + 1) * N - 1, where N frames last exactly M samples of 6144 Hz. A
// piece that is converted starts the converter afresh a little before its own frames and runs it a little
// past them (the lead and the tail, far longer than the filter's reach), and keeps only its own samples.
//
// So a piece's samples depend only on the file and the piece's number, never on which thread decodes it, in
// what order, or whether its frames came from a seek or from reading on: decoding in parallel gives, sample for
// sample, what decoding in order gives. Against one converter run over the whole file a piece differs only by
// the rounding of single-precision arithmetic (well below one step of 16 bits).
//
// The converter is libsoxr at its high quality (20-bit precision, linear phase): flat to 91 % of 3072 Hz, and
// everything from 3072 Hz up, which the card's rate cannot carry, at least 120 dB down, so that no tone above
// the band folds into it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/sound_file_reader.hpp"

namespace platform {

enum class DecodingWay : uint8_t {
  asTheyAre,  // 16-bit mono at 6144 Hz: sample for sample
  mixed,      // at 6144 Hz: channels averaged, rounded to 16 bits
  converted,  // any other rate: mixed, converted, rounded
};

struct PieceLayout {
  DecodingWay way = DecodingWay::asTheyAre;
  uint32_t rate = 0;
  uint64_t frames = 0;      // N
  uint64_t samples = 0;     // M
  uint64_t leadFrames = 0;  // before a piece's own frames; 0 unless converted
  uint64_t tailFrames = 0;  // after them

  uint64_t beginFrame(uint64_t piece) const { return piece == 0 ? 0 : piece * frames - leadFrames; }
  uint64_t endFrame(uint64_t piece) const { return (piece + 1) * frames + tailFrames; }
};

// About `pieceSeconds` of sound per piece (whole multiples of the shortest span of frames that lasts a whole
// number of card samples).
PieceLayout pieceLayout(DecodingWay way, uint32_t rate, double pieceSeconds);

// The way a file takes, from its header.
DecodingWay decodingWay(const SoundFileReader& reader);

// The converter takes rates from 24 Hz to 1572864 Hz (256 times the card's rate either way); false beyond.
bool convertibleRate(uint32_t rate);

// A file's duration in samples of the card's rate, rounded to the nearest sample: the length of its sound.
uint64_t cardSamplesOf(uint64_t frames, uint32_t rate);

struct Piece {
  std::vector<int16_t> samples;  // M, fewer in the last piece
  bool last = false;             // the file ends within (or right before) this piece
  bool failed = false;           // a decoding error; then nothing else counts
  uint64_t reached = 0;          // the frame where reading stopped: past the piece, or the file's end
  std::string error;             // the converter's reason; empty when the feed failed (its owner knows why)
};

// The piece's frames in order from its first (beginFrame): at most `frames` of them into `out`; 0 at the end
// of the file, -1 on a decoding error.
using MonoFeed = std::function<int64_t(float* out, uint32_t frames)>;
using SampleFeed = std::function<int64_t(int16_t* out, uint32_t frames)>;

// Decodes piece `piece` from its frames. For the converted way `feed` gives frames from beginFrame to
// endFrame (fewer where the file ends), for the others from piece * N to (piece + 1) * N.
Piece decodePiece(const PieceLayout& layout, uint64_t piece, const MonoFeed& feed);
Piece copyPiece(const PieceLayout& layout, uint64_t piece, const SampleFeed& feed);

}  // namespace platform
