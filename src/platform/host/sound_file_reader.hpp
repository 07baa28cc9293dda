#pragma once
// One open sound file as libsndfile reads it (FLAC as libFLAC decodes it, flac_file_reader.hpp): what its
// header says, and its frames read in steps as mono floats (the channels averaged) or, for 16-bit mono
// files, as the samples themselves.

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/flac_file_reader.hpp"

namespace platform {

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFileHandle = std::unique_ptr<SNDFILE, SoundFileCloser>;

struct OpenedFile {
  SoundFileHandle file;
  std::string failure;  // libsndfile's reason when the file could not be opened
};

// libsndfile keeps the reason of a failed open in one global text, so that an open and the reading of its
// reason must not interleave with another thread's: every open goes through here.
OpenedFile openSoundFile(const std::string& path, int mode, SF_INFO& info);

// Frames read from a file per step: small enough to keep the working set in cache, large enough that the
// per-call cost of the decoder and the converter does not matter.
inline constexpr uint32_t framesPerRead = 8192;

class SoundFileReader {
 public:
  // False with `error` set ("cannot read the sound file PATH: reason") when it cannot be opened.
  bool open(const std::string& path, std::string& error);

  uint32_t rate() const { return static_cast<uint32_t>(info_.samplerate); }
  uint32_t channels() const { return static_cast<uint32_t>(info_.channels); }
  // 16-bit PCM: its samples can be taken as they are.
  bool sixteenBit() const;
  // The frames the header announces, or -1 when it does not say. libsndfile reads no further than a length
  // the header states, and a file that holds less simply ends sooner.
  int64_t announcedFrames() const;
  // Whether a seek lands exactly where reading from the start would have arrived, sample for sample, so that
  // parts of the file can be decoded independently: PCM and float in their containers, and FLAC.
  bool exactSeeking() const;

  // Moves to frame `frame`; false when the file cannot go there.
  bool seek(uint64_t frame);
  // Up to `frames` frames (at most framesPerRead) as mono floats, full scale +-1; 0 at the end, -1 on a
  // decoding error.
  int64_t readMono(float* out, uint32_t frames);
  // Up to `frames` samples of a 16-bit mono file as they are; 0 at the end, -1 on a decoding error.
  int64_t readSamples(int16_t* out, uint32_t frames);
  // libsndfile's reason for the last failure.
  std::string failure() const;

 private:
  SoundFileHandle file_;
  std::unique_ptr<FlacFileReader> flac_;  // instead of file_ for FLAC
  SF_INFO info_{};
  std::vector<float> interleaved_;
};

}  // namespace platform
