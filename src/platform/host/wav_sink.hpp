#pragma once
// The card's output written to a WAV file: 16-bit mono at 6144 Hz, one sample per 1/6144 s of machine time
// from the start of the run, silence included, so that sample k is machine time k / 6144 s.
//
// The header's sizes are brought up to date after every second of sound, so a run that is killed still leaves
// a file that players read (it lacks at most the last second). A failing write is reported once; the run goes
// on and the file keeps what was written before.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/audio_stream.hpp"

namespace platform {

class NullSink final : public AudioSink {
 public:
  void write(const int16_t*, size_t) override {}
};

// Where the sink says what went wrong (standard error in the program, a list in tests).
using HostReport = std::function<void(std::string_view message)>;

// Size of the canonical header: RIFF, WAVE, a 16-byte fmt chunk and the data chunk's header.
constexpr uint32_t wavHeaderBytes = 44;

class WavFileSink final : public AudioSink {
 public:
  // Creates (or replaces) the file and writes a header for no samples yet; nothing when it cannot be created,
  // with the reason in `error`.
  static std::unique_ptr<WavFileSink> create(const std::string& path, HostReport report, std::string& error);
  ~WavFileSink() override;

  void write(const int16_t* samples, size_t count) override;
  // Writes what is buffered, completes the header and closes the file. Later writes are dropped.
  void finish() override;

  uint64_t samplesWritten() const { return samplesInFile_ + pending_.size() / 2; }

 private:
  WavFileSink(std::string path, std::FILE* file, HostReport report);
  void flushPending();
  bool patchSizes();
  void fail(std::string_view what);

  std::string path_;
  std::FILE* file_;
  HostReport report_;
  std::vector<uint8_t> pending_;  // little-endian samples not yet in the file
  uint64_t samplesInFile_ = 0;
  bool failed_ = false;
};

}  // namespace platform
