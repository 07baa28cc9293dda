#include "platform/host/sound_file.hpp"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/machine/audio_stream.hpp"
#include "platform/machine/machine_time.hpp"

namespace platform {

namespace {

// Frames read from the file per step: small enough to keep the working set in cache, large enough that the
// per-call cost of the decoder and resampler does not matter.
constexpr sf_count_t framesPerRead = 8192;

// The medium sinc keeps 90% of the band at 97 dB of stop-band rejection: above what 16 bits can hold, and
// about three times the speed of the best converter on long recordings.
constexpr int resamplerQuality = SRC_SINC_MEDIUM_QUALITY;

// What the converter may give beyond the duration before the decoder stops it as too long.
constexpr size_t converterSlack = 64;

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFileHandle = std::unique_ptr<SNDFILE, SoundFileCloser>;

struct ResamplerDeleter {
  void operator()(SRC_STATE* state) const { src_delete(state); }
};
using ResamplerHandle = std::unique_ptr<SRC_STATE, ResamplerDeleter>;

DecodedSound failure(std::string text) {
  DecodedSound sound;
  sound.error = std::move(text);
  return sound;
}

// libsndfile scales 16-bit samples by 1/32768 when it reads them as floats; the inverse brings them back
// exactly, and anything finer is rounded to the nearest step.
int16_t toSample(float value) {
  float scaled = value * 32768.0f;
  if (!(scaled == scaled)) scaled = 0.0f;  // a float file can hold NaN
  scaled = std::clamp(scaled, -32768.0f, 32767.0f);
  return static_cast<int16_t>(std::lrint(scaled));
}

// A file's duration in samples of the card's rate, rounded to the nearest sample.
uint64_t cardSamplesOf(sf_count_t frames, uint32_t rate) {
  const WideUnsigned scaled = static_cast<WideUnsigned>(frames) * cardSampleRate + rate / 2;
  return static_cast<uint64_t>(scaled / rate);
}

// Reports false with `tooLong` set when the file holds more than `longest` samples.
bool readSamplesAsTheyAre(SNDFILE* file, std::vector<int16_t>& out, size_t longest, bool& tooLong) {
  std::vector<int16_t> chunk(static_cast<size_t>(framesPerRead));
  sf_count_t got = 0;
  while ((got = sf_readf_short(file, chunk.data(), framesPerRead)) > 0) {
    if (static_cast<size_t>(got) > longest - out.size()) {
      tooLong = true;
      return false;
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
  return sf_error(file) == SF_ERR_NO_ERROR;
}

// Reads every frame as mono floats, handing each piece to `take`. Returns the frames read, or -1 on a
// decoding error.
template <typename Take>
sf_count_t readMono(SNDFILE* file, uint32_t channels, Take take) {
  std::vector<float> frames(static_cast<size_t>(framesPerRead) * channels);
  std::vector<float> mono(static_cast<size_t>(framesPerRead));
  sf_count_t total = 0;
  sf_count_t got = 0;
  while ((got = sf_readf_float(file, frames.data(), framesPerRead)) > 0) {
    for (sf_count_t i = 0; i < got; ++i) {
      float sum = 0.0f;
      for (uint32_t c = 0; c < channels; ++c) sum += frames[static_cast<size_t>(i) * channels + c];
      mono[static_cast<size_t>(i)] = sum / static_cast<float>(channels);
    }
    if (!take(mono.data(), got)) return -1;
    total += got;
  }
  return sf_error(file) == SF_ERR_NO_ERROR ? total : -1;
}

// libsndfile keeps the reason of a failed open in one global text, so that an open and the reading of its
// reason must not interleave with another thread's (the scanner decodes several files at once).
std::mutex openMutex;

struct OpenedFile {
  SoundFileHandle file;
  std::string failure;  // libsndfile's reason when the file could not be opened
};

OpenedFile openSoundFile(const std::string& path, int mode, SF_INFO& info) {
  const std::lock_guard<std::mutex> lock(openMutex);
  OpenedFile opened{SoundFileHandle(sf_open(path.c_str(), mode, &info)), {}};
  if (!opened.file) opened.failure = sf_strerror(nullptr);
  return opened;
}

}  // namespace

DecodedSound decodeSoundFile(const std::string& path, size_t longest) {
  SF_INFO info{};
  OpenedFile opened = openSoundFile(path, SFM_READ, info);
  if (!opened.file) return failure("cannot read the sound file " + path + ": " + opened.failure);
  SoundFileHandle file = std::move(opened.file);
  if (info.channels < 1 || info.samplerate < 1) {
    return failure("cannot read the sound file " + path + ": it has no channels or no sample rate");
  }

  DecodedSound sound;
  sound.fileSampleRate = static_cast<uint32_t>(info.samplerate);
  sound.fileChannels = static_cast<uint32_t>(info.channels);
  const std::string decodeError = "cannot decode the sound file " + path + ": ";
  const std::string tooLongError = "cannot read the sound file " + path + ": it lasts more than " +
                                   std::to_string(longest / cardSampleRate) + " s (" + std::to_string(longest) +
                                   " samples at 6144 Hz)";
  bool tooLong = false;
  // Where the header tells the length, a long file is refused before anything is decoded; libsndfile gives
  // SF_COUNT_MAX when the length is not known.
  const bool lengthKnown = info.frames > 0 && info.frames != SF_COUNT_MAX;
  if (lengthKnown && cardSamplesOf(info.frames, sound.fileSampleRate) > longest) return failure(tooLongError);

  const bool sixteenBitPcm = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  if (sixteenBitPcm && info.channels == 1 && sound.fileSampleRate == cardSampleRate) {
    if (!readSamplesAsTheyAre(file.get(), sound.samples, longest, tooLong)) {
      return failure(tooLong ? tooLongError : decodeError + sf_strerror(file.get()));
    }
    sound.ok = true;
    return sound;
  }

  if (sound.fileSampleRate == cardSampleRate) {
    const sf_count_t frames = readMono(file.get(), sound.fileChannels, [&](const float* mono, sf_count_t n) {
      if (static_cast<size_t>(n) > longest - sound.samples.size()) {
        tooLong = true;
        return false;
      }
      for (sf_count_t i = 0; i < n; ++i) sound.samples.push_back(toSample(mono[i]));
      return true;
    });
    if (frames < 0) return failure(tooLong ? tooLongError : decodeError + sf_strerror(file.get()));
    sound.ok = true;
    return sound;
  }

  // The converter changes the rate by at most 256 times either way, 24 Hz to 1572864 Hz here. The output
  // buffer grows with the ratio, so a rate beyond them is refused before it is made: at 1 Hz it would take
  // 200 MB for a file of a few bytes.
  const double ratio = static_cast<double>(cardSampleRate) / static_cast<double>(sound.fileSampleRate);
  if (src_is_valid_ratio(ratio) == 0) {
    return failure(decodeError + "its rate of " + std::to_string(sound.fileSampleRate) +
                   " Hz cannot be converted to 6144 Hz (24 to 1572864 Hz can)");
  }
  int resamplerError = 0;
  ResamplerHandle resampler(src_new(resamplerQuality, 1, &resamplerError));
  if (!resampler) return failure(decodeError + src_strerror(resamplerError));
  std::vector<float> output(static_cast<size_t>(std::ceil(static_cast<double>(framesPerRead) * ratio)) + 64);

  // Feeds input (or, with end_of_input, drains what the filter still holds) until it is all consumed.
  const auto convert = [&](const float* input, long count, bool last) {
    SRC_DATA step{};
    step.data_in = input;
    step.input_frames = count;
    step.src_ratio = ratio;
    step.end_of_input = last ? 1 : 0;
    while (true) {
      step.data_out = output.data();
      step.output_frames = static_cast<long>(output.size());
      resamplerError = src_process(resampler.get(), &step);
      if (resamplerError != 0) return false;
      // The converter may give a sample or so more than the duration, which decides at the end.
      if (static_cast<size_t>(step.output_frames_gen) > longest + converterSlack - sound.samples.size()) {
        tooLong = true;
        return false;
      }
      for (long i = 0; i < step.output_frames_gen; ++i) sound.samples.push_back(toSample(output[i]));
      step.data_in += step.input_frames_used;
      step.input_frames -= step.input_frames_used;
      if (step.input_frames == 0 && (!last || step.output_frames_gen == 0)) return true;
    }
  };

  const sf_count_t frames = readMono(file.get(), sound.fileChannels, [&](const float* mono, sf_count_t n) {
    return convert(mono, static_cast<long>(n), false);
  });
  if (frames < 0) {
    if (tooLong) return failure(tooLongError);
    if (resamplerError != 0) return failure(decodeError + src_strerror(resamplerError));
    return failure(decodeError + sf_strerror(file.get()));
  }
  if (!convert(nullptr, 0, true)) {
    return failure(tooLong ? tooLongError : decodeError + src_strerror(resamplerError));
  }

  // The converter's own count can differ from the duration by a sample at either end; the duration decides.
  const uint64_t length = cardSamplesOf(frames, sound.fileSampleRate);
  if (length > longest) return failure(tooLongError);
  sound.samples.resize(static_cast<size_t>(length), 0);
  sound.ok = true;
  return sound;
}

namespace {

int formatOf(SoundFileType type) {
  switch (type) {
    case SoundFileType::wavPcm16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundFileType::wavPcm24: return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case SoundFileType::wavFloat: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case SoundFileType::flacPcm16: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFileType::oggVorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFileType::oggOpus: return SF_FORMAT_OGG | SF_FORMAT_OPUS;
  }
  return 0;
}

template <typename Sample, typename Write>
std::string writeFrames(const std::string& path, SoundFileType type, uint32_t sampleRate, uint32_t channels,
                        std::span<const Sample> interleaved, Write write) {
  if (channels == 0 || interleaved.size() % channels != 0) {
    return "cannot write " + path + ": the samples do not make whole frames";
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(sampleRate);
  info.channels = static_cast<int>(channels);
  info.format = formatOf(type);
  if (sf_format_check(&info) == 0) return "cannot write " + path + ": libsndfile cannot write that format";
  OpenedFile opened = openSoundFile(path, SFM_WRITE, info);
  if (!opened.file) return "cannot write " + path + ": " + opened.failure;
  SoundFileHandle file = std::move(opened.file);
  const auto frames = static_cast<sf_count_t>(interleaved.size() / channels);
  if (write(file.get(), interleaved.data(), frames) != frames) {
    return "cannot write " + path + ": " + sf_strerror(file.get());
  }
  // Closing completes the header (and flushes the encoder of compressed formats).
  if (sf_close(file.release()) != 0) return "cannot write " + path + ": closing failed";
  return {};
}

}  // namespace

std::string writeSoundFile(const std::string& path, SoundFileType type, uint32_t sampleRate, uint32_t channels,
                           std::span<const int16_t> interleaved) {
  return writeFrames(path, type, sampleRate, channels, interleaved,
                     [](SNDFILE* f, const int16_t* data, sf_count_t n) { return sf_writef_short(f, data, n); });
}

std::string writeSoundFile(const std::string& path, SoundFileType type, uint32_t sampleRate, uint32_t channels,
                           std::span<const float> interleaved) {
  return writeFrames(path, type, sampleRate, channels, interleaved,
                     [](SNDFILE* f, const float* data, sf_count_t n) { return sf_writef_float(f, data, n); });
}

}  // namespace platform
