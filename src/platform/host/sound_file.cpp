/*
 * Holds a whole sound file in memory as one block of samples, and writes blocks of samples out as
 * files. Reading drives a SoundFileDecoder given that single file: open first for the facts, then
 * next until it reports the end, with the length limit checked before and during the decoding.
 * Writing goes through one template that both public overloads share, differing in the libsndfile
 * call they pass in. Failures come back as text.
 */
#include "platform/host/sound_file.hpp"

#include <sndfile.h>

#include "platform/host/sound_file_decoder.hpp"
#include "platform/host/sound_file_reader.hpp"

namespace platform {

namespace {

DecodedSound failure(std::string text) {
  DecodedSound sound;
  sound.error = std::move(text);
  return sound;
}

}  // namespace

// A failure part way returns a fresh DecodedSound, so the samples gathered until then are dropped.
DecodedSound decodeSoundFile(const std::string& path, size_t longest) {
  SoundFileDecoder decoder({path}, DecoderSettings{});
  SoundFileFacts facts;
  std::string error;
  if (!decoder.open(0, facts, error)) return failure(error);
  // Whole seconds, rounded down: the default limit of 265420800 samples gives 43200 s.
  const std::string tooLong = "cannot read the sound file " + path + ": it lasts more than " +
                              std::to_string(longest / 6144) + " s (" + std::to_string(longest) +
                              " samples at 6144 Hz)";
  // Where the header tells the length, a long file is refused before anything is decoded.
  if (facts.announcedSamples > static_cast<int64_t>(longest)) return failure(tooLong);
  DecodedSound sound;
  sound.fileSampleRate = facts.rate;
  sound.fileChannels = facts.channels;
  std::vector<int16_t> piece;
  while (true) {
    const Delivery delivery = decoder.next(0, piece, error);
    if (delivery == Delivery::end) break;
    if (delivery == Delivery::failed) return failure(error);
    // The samples held never exceed longest, so the subtraction cannot wrap. With longest 100000
    // and 98304 held, a piece of 1696 samples is taken and one of 1697 refused.
    if (piece.size() > longest - sound.samples.size()) return failure(tooLong);
    sound.samples.insert(sound.samples.end(), piece.begin(), piece.end());
  }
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
    case SoundFileType::flacPcm24: return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    case SoundFileType::oggVorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFileType::oggOpus: return SF_FORMAT_OGG | SF_FORMAT_OPUS;
  }
  return 0;
}

template <typename Sample, typename Write>
std::string writeFrames(const std::string& path, SoundFileType type, uint32_t sampleRate, uint32_t channels,
                        std::span<const Sample> interleaved, Write write) {
  // Zero channels must be caught first, as the remainder would divide by zero. Six samples in 2
  // channels make 3 frames; five are refused. An empty span passes as 0 frames.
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
  // Counted in frames, not samples; a short write is a failure, and its reason is read while the
  // file is still open.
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
