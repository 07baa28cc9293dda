#pragma once
// The spectral detector's ear: 6144 Hz samples in, one frame of band levels out every 256 samples.
//
// A frame is the 512 samples up to its end, under a Hann window, transformed by FFTW; its power is summed into
// bands spaced evenly on a logarithmic scale from 150 Hz to 3000 Hz (the range where the sounds people want
// told apart differ, and where a room's rumble and the card's top end do not reach), each at least one bin of
// 12 Hz wide. A band's level is in dB relative to a full-scale sine wholly inside it: a sine of amplitude A
// (1.0 = full scale) gives 20·log10(A) in its band; silence gives silenceLevel.
//
// The front end keeps the samples a frame still needs, so a stream may be fed in blocks of any size.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace detector {

inline constexpr int frameLength = 512;
inline constexpr int frameHop = 256;
inline constexpr int binCount = frameLength / 2 + 1;  // bins of 12 Hz, 0 .. 3072 Hz
inline constexpr int bandCount = 32;
inline constexpr double lowestFrequency = 150.0;
inline constexpr double highestFrequency = 3000.0;
inline constexpr float silenceLevel = -100.0f;  // dB: what a band of nothing reads

using BandLevels = std::array<float, bandCount>;
// Every bin's level, in the bands' dB: a full-scale sine centred on a bin reads 10·log10(2/3) = -1.8 dB there
// and 10·log10(1/6) = -7.8 dB in the two bins beside it (the Hann window's main lobe; nothing further out).
using BinLevels = std::array<float, binCount>;

// One frame as the detector hears it: its bands for the comparison, its bins for the closer look.
struct SpectralFrame {
  BandLevels bands{};
  BinLevels bins{};
  bool operator==(const SpectralFrame&) const = default;
};

// The bins of each band, first .. last inclusive, of the 257 of a frame.
struct BandLayout {
  std::array<int, bandCount> first{};
  std::array<int, bandCount> last{};
};
const BandLayout& bandLayout();

// The centre frequency of a band (Hz), the geometric middle of its edges.
double bandCentre(int band);

class SpectralFrontEnd {
 public:
  SpectralFrontEnd();
  ~SpectralFrontEnd();
  SpectralFrontEnd(const SpectralFrontEnd&) = delete;
  SpectralFrontEnd& operator=(const SpectralFrontEnd&) = delete;

  // Takes samples (16-bit, as the card and the files give them) and appends a frame to `frames` for each hop
  // completed. The first frame ends at sample 512 of the stream, the next ones every 256 samples.
  void feed(std::span<const int16_t> samples, std::vector<SpectralFrame>& frames);

  // The sample time (from the stream's start) at which the next frame will end.
  int64_t nextFrameEnd() const { return nextFrameEnd_; }

 private:
  void computeFrame(std::vector<SpectralFrame>& frames);

  struct Transform;
  std::unique_ptr<Transform> transform_;
  std::vector<float> pending_;  // the samples since the window of the next frame began
  int64_t samplesSeen_ = 0;
  int64_t nextFrameEnd_ = frameLength;
};

// Every frame of a whole recording, for enrolment and tests.
std::vector<SpectralFrame> spectraOf(std::span<const int16_t> samples);
std::vector<BandLevels> bandLevelsOf(std::span<const int16_t> samples);

}  // namespace detector
