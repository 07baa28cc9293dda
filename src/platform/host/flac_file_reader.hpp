#pragma once
// A FLAC file read with libFLAC's own decoder, each decoded frame mixed down to mono as it arrives: the same
// floats libsndfile's reading and averaging would give (its samples scaled by 1 / 2^(bits - 1)), without its
// interleaving and per-sample conversions in between. Takes samples of up to 24 bits, which a float holds
// exactly; SoundFileReader leaves every other file to libsndfile.

#include <FLAC/stream_decoder.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct FlacDecoderDeleter {
  void operator()(FLAC__StreamDecoder* decoder) const;
};

class FlacFileReader {
 public:
  FlacFileReader();
  ~FlacFileReader();
  FlacFileReader(const FlacFileReader&) = delete;
  FlacFileReader& operator=(const FlacFileReader&) = delete;

  // Whether the path is a regular file that begins as a FLAC stream does.
  static bool looksLikeFlac(const std::string& path);

  // False with the reason in `failure` when the file cannot be read as FLAC.
  bool open(const std::string& path, std::string& failure);

  uint32_t rate() const { return rate_; }
  uint32_t channels() const { return channels_; }
  uint32_t bitsPerSample() const { return bits_; }
  // The stream info's total of frames, or -1 when it does not say.
  int64_t announcedFrames() const { return announced_; }

  bool seek(uint64_t frame);
  // As SoundFileReader's: mono floats, or (mono files) the samples themselves; 0 at the end, -1 on damage.
  // Never past the announced length, as libsndfile reads none.
  int64_t readMono(float* out, uint32_t frames);
  int64_t readSamples(int16_t* out, uint32_t frames);
  const std::string& failure() const { return failure_; }
  // The open file, for libFLAC's callbacks.
  std::FILE* file() const;

 private:
  static FLAC__StreamDecoderWriteStatus written(const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* self);
  static void metadata(const FLAC__StreamDecoder* decoder, const FLAC__StreamMetadata* block, void* self);
  static void failed(const FLAC__StreamDecoder* decoder, FLAC__StreamDecoderErrorStatus status, void* self);

  void mix(const FLAC__Frame& frame, const FLAC__int32* const buffer[]);
  // Decodes frames until some are pending; false at the end or on damage (failure_ set).
  bool refill();
  // How many of `frames` may be given now: what is pending, and never past the announced length.
  uint32_t available(uint32_t frames) const;
  // Up to `frames` frames, each run of pending ones handed to `copy` (where in the output, how many).
  int64_t take(uint32_t frames, const std::function<void(uint32_t at, uint32_t n)>& copy);

  struct Stream;
  std::unique_ptr<Stream> stream_;  // before the decoder, which it outlives

  std::unique_ptr<FLAC__StreamDecoder, FlacDecoderDeleter> decoder_;
  uint32_t rate_ = 0;
  uint32_t channels_ = 0;
  uint32_t bits_ = 0;
  int64_t announced_ = -1;
  bool keepSamples_ = false;    // 16-bit mono: the samples are kept as they are
  std::vector<float> mono_;     // the pending frames, mixed
  std::vector<int16_t> samples_;
  std::size_t pending_ = 0;     // frames in mono_ or samples_
  std::size_t taken_ = 0;       // of which already given
  uint64_t position_ = 0;       // the frame readMono gives next
  bool seeking_ = false;
  bool ended_ = false;          // a frame was cut off by the end of the file: nothing more is taken
  std::string failure_;
};

}  // namespace platform
