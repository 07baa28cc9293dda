/*
 * Opens a sound file through one of two decoders and hands out its frames. A path that looks like
 * FLAC goes to a FlacFileReader, any other to libsndfile, and from then on seeks, reads and
 * failure texts go to flac_ when it is set and to file_ otherwise. For FLAC, open fills info_ with
 * the rate, channels and length alone, so its format and seekable fields stay 0 and questions
 * about them must ask flac_ first. Seeking and reading need an open that succeeded.
 */
#include "platform/host/sound_file_reader.hpp"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex openMutex;

}  // namespace

OpenedFile openSoundFile(const std::string& path, int mode, SF_INFO& info) {
  const std::lock_guard<std::mutex> lock(openMutex);
  OpenedFile opened{SoundFileHandle(sf_open(path.c_str(), mode, &info)), {}};
  // The reason is copied into a std::string while the lock is still held, so a later failed open
  // cannot change it.
  if (!opened.file) opened.failure = sf_strerror(nullptr);
  return opened;
}

bool SoundFileReader::open(const std::string& path, std::string& error) {
  // sf_open expects a zeroed format when reading, and a flac_ left from an earlier file would go
  // on taking the calls.
  info_ = SF_INFO{};
  file_.reset();
  flac_.reset();
  if (FlacFileReader::looksLikeFlac(path)) {
    auto flac = std::make_unique<FlacFileReader>();
    std::string failure;
    if (!flac->open(path, failure)) {
      error = "cannot read the sound file " + path + ": " + failure;
      return false;
    }
    info_.samplerate = static_cast<int>(flac->rate());
    info_.channels = static_cast<int>(flac->channels());
    info_.frames = flac->announcedFrames();
    flac_ = std::move(flac);
    return true;
  }
  OpenedFile opened = openSoundFile(path, SFM_READ, info_);
  if (!opened.file) {
    error = "cannot read the sound file " + path + ": " + opened.failure;
    return false;
  }
  if (info_.channels < 1 || info_.samplerate < 1) {
    error = "cannot read the sound file " + path + ": it has no channels or no sample rate";
    return false;
  }
  // Taken over only after the checks: on the returns above, `opened` closes the file itself and
  // file_ stays null.
  file_ = std::move(opened.file);
  // Room for one full step of all channels, 8192 * 2 = 16384 floats for stereo. readMono does not
  // check its count against this.
  interleaved_.resize(static_cast<std::size_t>(framesPerRead) * channels());
  return true;
}

int64_t SoundFileReader::announcedFrames() const {
  // libsndfile gives SF_COUNT_MAX when the length is not known.
  return info_.frames >= 0 && info_.frames != SF_COUNT_MAX ? info_.frames : -1;
}

bool SoundFileReader::sixteenBit() const {
  if (flac_) return flac_->bitsPerSample() == 16;
  return (info_.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
}

bool SoundFileReader::exactSeeking() const {
  // libFLAC lands a seek on the very sample, decoding from the frame that holds it.
  if (flac_) return announcedFrames() >= 0;
  if (info_.seekable == 0 || announcedFrames() < 0) return false;
  const int container = info_.format & SF_FORMAT_TYPEMASK;
  const int encoding = info_.format & SF_FORMAT_SUBMASK;
  // Reached only for a FLAC file that looksLikeFlac did not recognise.
  if (container == SF_FORMAT_FLAC) return true;
  const bool plainContainer = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX ||
                              container == SF_FORMAT_AIFF || container == SF_FORMAT_W64 ||
                              container == SF_FORMAT_CAF || container == SF_FORMAT_RF64 || container == SF_FORMAT_AU;
  const bool plainEncoding = encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8 ||
                             encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_24 ||
                             encoding == SF_FORMAT_PCM_32 || encoding == SF_FORMAT_FLOAT ||
                             encoding == SF_FORMAT_DOUBLE;
  // Both must hold: 24-bit PCM in WAV passes, ADPCM in WAV does not.
  return plainContainer && plainEncoding;
}

bool SoundFileReader::seek(uint64_t frame) {
  if (flac_) return flac_->seek(frame);
  return sf_seek(file_.get(), static_cast<sf_count_t>(frame), SEEK_SET) == static_cast<sf_count_t>(frame);
}

int64_t SoundFileReader::readMono(float* out, uint32_t frames) {
  if (flac_) return flac_->readMono(out, frames);
  const sf_count_t got = sf_readf_float(file_.get(), interleaved_.data(), frames);
  // libsndfile returns 0 both at the end and on an error; only sf_error tells them apart.
  if (got <= 0) return sf_error(file_.get()) == SF_ERR_NO_ERROR ? 0 : -1;
  const uint32_t n = channels();
  if (n == 1) {
    std::copy_n(interleaved_.data(), got, out);
  } else if (n == 2) {
    // Halving is exact, so this is the division of the general case, in a loop the compiler vectorises.
    for (sf_count_t i = 0; i < got; ++i) out[i] = (interleaved_[2 * i] + interleaved_[2 * i + 1]) * 0.5f;
  } else {
    // Frame i starts at i * n: with 3 channels, frame 2 is the mean of values 6, 7 and 8.
    for (sf_count_t i = 0; i < got; ++i) {
      float sum = 0.0f;
      for (uint32_t c = 0; c < n; ++c) sum += interleaved_[static_cast<std::size_t>(i) * n + c];
      out[i] = sum / static_cast<float>(n);
    }
  }
  return got;
}

// Reads straight into `out` without mixing, so the file must be mono: libsndfile writes one value
// per channel for each frame.
int64_t SoundFileReader::readSamples(int16_t* out, uint32_t frames) {
  if (flac_) return flac_->readSamples(out, frames);
  const sf_count_t got = sf_readf_short(file_.get(), out, frames);
  if (got <= 0) return sf_error(file_.get()) == SF_ERR_NO_ERROR ? 0 : -1;
  return got;
}

std::string SoundFileReader::failure() const { return flac_ ? flac_->failure() : sf_strerror(file_.get()); }

}  // namespace platform
