#include "platform/host/flac_file_reader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The stream is read through a buffer of this size: a few system calls a second of sound, and little memory
// for each decoding thread.
constexpr std::size_t fileBufferBytes = std::size_t{1} << 16;

std::FILE* fileOf(void* self);

FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                        void* client) {
  std::FILE* file = fileOf(client);
  *bytes = std::fread(buffer, 1, *bytes, file);
  if (std::ferror(file) != 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus seekBytes(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client) {
  return ::fseeko(fileOf(client), static_cast<off_t>(offset), SEEK_SET) == 0 ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                             : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus tellBytes(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client) {
  const off_t at = ::ftello(fileOf(client));
  if (at < 0) return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
  *offset = static_cast<FLAC__uint64>(at);
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus lengthBytes(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client) {
  struct stat status {};
  if (::fstat(::fileno(fileOf(client)), &status) != 0) return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
  *length = static_cast<FLAC__uint64>(status.st_size);
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool atEnd(const FLAC__StreamDecoder*, void* client) { return std::feof(fileOf(client)) != 0; }

std::string damage(FLAC__StreamDecoderErrorStatus status) {
  switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "the FLAC stream lost its sync (damaged data)";
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "a FLAC frame has a damaged header";
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
      return "a FLAC frame does not match its checksum (damaged data)";
    default: return "the FLAC stream holds data the decoder cannot parse";
  }
}

}  // namespace

// The file, owned beside the decoder: libFLAC's callbacks reach it through the reader.
struct FlacFileReader::Stream {
  std::FILE* file = nullptr;
  std::vector<char> buffer;
  ~Stream() {
    if (file != nullptr) std::fclose(file);
  }
};

namespace {

std::FILE* fileOf(void* self) { return static_cast<FlacFileReader*>(self)->file(); }

}  // namespace

void FlacDecoderDeleter::operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }

FlacFileReader::FlacFileReader() = default;
FlacFileReader::~FlacFileReader() = default;

std::FILE* FlacFileReader::file() const { return stream_->file; }

bool FlacFileReader::looksLikeFlac(const std::string& path) {
  // A pipe gives its bytes only once: what does not seek is left to libsndfile, which reads it through.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char magic[4] = {};
  const bool flac = std::fread(magic, 1, sizeof magic, file) == sizeof magic && std::memcmp(magic, "fLaC", 4) == 0;
  std::fclose(file);
  return flac;
}

bool FlacFileReader::open(const std::string& path, std::string& failure) {
  stream_ = std::make_unique<Stream>();
  stream_->file = std::fopen(path.c_str(), "rb");
  if (stream_->file == nullptr) {
    failure = std::strerror(errno);
    return false;
  }
  stream_->buffer.resize(fileBufferBytes);
  std::setvbuf(stream_->file, stream_->buffer.data(), _IOFBF, stream_->buffer.size());
  decoder_.reset(FLAC__stream_decoder_new());
  if (!decoder_ ||
      FLAC__stream_decoder_init_stream(decoder_.get(), readBytes, seekBytes, tellBytes, lengthBytes, atEnd, written,
                                       metadata, failed, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    failure = "the FLAC decoder cannot be set up";
    return false;
  }
  if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_.get()) || rate_ == 0 || channels_ == 0) {
    failure = failure_.empty() ? "its FLAC stream information is missing or damaged" : failure_;
    return false;
  }
  if (bits_ > 24) {
    // A float holds 24 bits: wider samples would not come out as libsndfile's.
    failure = "its FLAC samples of " + std::to_string(bits_) + " bits are wider than the 24 that can be read";
    return false;
  }
  keepSamples_ = bits_ == 16 && channels_ == 1;
  failure_.clear();
  return true;
}

void FlacFileReader::metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* self) {
  if (block->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  auto& reader = *static_cast<FlacFileReader*>(self);
  const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
  reader.rate_ = info.sample_rate;
  reader.channels_ = info.channels;
  reader.bits_ = info.bits_per_sample;
  // A total of 0 means the encoder did not know it.
  reader.announced_ = info.total_samples > 0 ? static_cast<int64_t>(info.total_samples) : -1;
}

void FlacFileReader::failed(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self) {
  auto& reader = *static_cast<FlacFileReader*>(self);
  // A seek probes the stream at byte positions between frames, where losing the sync is its way of working.
  if (reader.seeking_ || !reader.failure_.empty() || reader.ended_) return;
  // Losing the sync once the file has been read to its end is a frame cut off by the end: the stream ends
  // there (and nothing the decoder might still find after it is taken), and a length announced beyond it
  // is the decoder's to report.
  if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC && std::feof(reader.file()) != 0) {
    reader.ended_ = true;
    return;
  }
  reader.failure_ = damage(status);
}

FLAC__StreamDecoderWriteStatus FlacFileReader::written(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                       const FLAC__int32* const buffer[], void* self) {
  auto& reader = *static_cast<FlacFileReader*>(self);
  if (reader.ended_) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  if (frame->header.channels != reader.channels_) {
    reader.failure_ = "a FLAC frame has another number of channels than the stream";
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  reader.mix(*frame, buffer);
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacFileReader::mix(const FLAC__Frame& frame, const FLAC__int32* const buffer[]) {
  const std::size_t n = frame.header.blocksize;
  pending_ = n;
  taken_ = 0;
  if (keepSamples_) {
    samples_.resize(n);
    for (std::size_t i = 0; i < n; ++i) samples_[i] = static_cast<int16_t>(buffer[0][i]);
    return;
  }
  mono_.resize(n);
  // libsndfile gives each sample as a float times 1 / 2^(bits - 1), exactly, and SoundFileReader averages
  // them. The sum of two samples is exact in an int and rounds once on its way to a float, as the sum of
  // the two floats does: so the stereo mix-down is the same to the bit. More channels are summed as floats,
  // in the same order.
  const float scale = 1.0f / static_cast<float>(1u << (bits_ - 1));
  if (channels_ == 1) {
    for (std::size_t i = 0; i < n; ++i) mono_[i] = static_cast<float>(buffer[0][i]) * scale;
  } else if (channels_ == 2) {
    const float half = scale * 0.5f;
    for (std::size_t i = 0; i < n; ++i) mono_[i] = static_cast<float>(buffer[0][i] + buffer[1][i]) * half;
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      float sum = 0.0f;
      for (uint32_t c = 0; c < channels_; ++c) sum += static_cast<float>(buffer[c][i]) * scale;
      mono_[i] = sum / static_cast<float>(channels_);
    }
  }
}

bool FlacFileReader::refill() {
  while (taken_ == pending_) {
    if (!failure_.empty() || ended_) return false;
    if (FLAC__stream_decoder_get_state(decoder_.get()) == FLAC__STREAM_DECODER_END_OF_STREAM) return false;
    if (!FLAC__stream_decoder_process_single(decoder_.get())) {
      if (failure_.empty() && !ended_) failure_ = "the FLAC stream cannot be read on";
      return false;
    }
  }
  return failure_.empty();
}

uint32_t FlacFileReader::available(uint32_t frames) const {
  uint64_t n = std::min<uint64_t>(frames, pending_ - taken_);
  if (announced_ >= 0) n = std::min(n, static_cast<uint64_t>(announced_) - position_);
  return static_cast<uint32_t>(n);
}

bool FlacFileReader::seek(uint64_t frame) {
  pending_ = 0;
  taken_ = 0;
  failure_.clear();
  ended_ = false;
  seeking_ = true;
  const bool moved = FLAC__stream_decoder_seek_absolute(decoder_.get(), frame) != 0;
  seeking_ = false;
  if (!moved) {
    // The decoder asks to be flushed after a failed seek before it decodes again.
    pending_ = 0;
    FLAC__stream_decoder_flush(decoder_.get());
    return false;
  }
  position_ = frame;
  return true;
}

int64_t FlacFileReader::take(uint32_t frames, const std::function<void(uint32_t at, uint32_t n)>& copy) {
  uint32_t got = 0;
  while (got < frames) {
    if (announced_ >= 0 && position_ >= static_cast<uint64_t>(announced_)) break;
    if (taken_ == pending_ && !refill()) break;
    const uint32_t n = available(frames - got);
    copy(got, n);
    taken_ += n;
    position_ += n;
    got += n;
  }
  return failure_.empty() ? static_cast<int64_t>(got) : -1;
}

int64_t FlacFileReader::readMono(float* out, uint32_t frames) {
  return take(frames, [&](uint32_t at, uint32_t n) {
    if (keepSamples_) {
      // As libsndfile gives 16-bit samples: times 1 / 32768, exactly.
      for (uint32_t i = 0; i < n; ++i) out[at + i] = static_cast<float>(samples_[taken_ + i]) * (1.0f / 32768.0f);
    } else {
      std::copy_n(mono_.data() + taken_, n, out + at);
    }
  });
}

int64_t FlacFileReader::readSamples(int16_t* out, uint32_t frames) {
  return take(frames, [&](uint32_t at, uint32_t n) { std::copy_n(samples_.data() + taken_, n, out + at); });
}

}  // namespace platform
