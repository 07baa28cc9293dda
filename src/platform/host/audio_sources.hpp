#pragma once
// The card's inputs when they come from the host rather than a capture device: silence, or a sound file that
// is already playing when the machine is switched on (sample k at machine time k / 6144 s), followed by
// silence or, looped, by itself again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/sound_file_decoder.hpp"
#include "platform/host/wav_sink.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {

class SilenceSource final : public AudioSource {
 public:
  void read(int16_t* out, size_t count) override;
};

// Samples in memory, as decodeSoundFile gives them.
class SampleSource final : public AudioSource {
 public:
  SampleSource(std::vector<int16_t> samples, bool loop);
  void read(int16_t* out, size_t count) override;

 private:
  std::vector<int16_t> samples_;
  bool loop_;
  size_t position_ = 0;
};

// A sound file of any length, decoded as it plays: a few pieces ahead of the machine, so that the run starts
// at once and holds a few seconds of the file, never the whole. A read waits for the decoder (far faster than
// real time), so on the virtual clock the machine hears exactly the file's samples however fast it runs.
// A file that turns out damaged on the way is silence from there, with one message. Looped, a file of a few
// minutes is repeated from memory, a longer one decoded again from its start at each pass.
class SoundFileSource final : public AudioSource {
 public:
  // Looped, a file of up to this many samples (three minutes) is repeated from memory.
  static constexpr size_t repeatedFromMemory = size_t{3} * 60 * cardSampleRate;

  // Opens the file, with a message through `report` when that takes more than a second (a slow disk, a
  // network share); nothing, with the reason in `error`, when it cannot be read.
  static std::unique_ptr<SoundFileSource> open(const std::string& path, bool loop, HostReport report,
                                               std::string& error, size_t keptForRepeats = repeatedFromMemory);
  void read(int16_t* out, size_t count) override;

 private:
  SoundFileSource(std::string path, bool loop, HostReport report, std::unique_ptr<SoundFileDecoder> decoder,
                  size_t keptForRepeats);
  bool refill();

  std::string path_;
  bool loop_;
  HostReport report_;
  std::unique_ptr<SoundFileDecoder> decoder_;
  std::vector<int16_t> piece_;
  size_t position_ = 0;
  bool heardAny_ = false;  // an empty file has nothing to repeat
  bool silent_ = false;    // past the end (not looped) or past a damage
  // Looped, a short file is kept whole from its first pass and repeated from memory, rather than decoded
  // again for every pass.
  size_t keptForRepeats_;
  std::vector<int16_t> firstPass_;
  bool keepingFirstPass_ = true;
  bool repeatingFromMemory_ = false;
};

}  // namespace platform
