#include "platform/host/sound_file_pieces.hpp"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "platform/machine/audio_stream.hpp"
#include "platform/machine/machine_time.hpp"

namespace platform {

namespace {

// What a converted piece decodes before and after its own frames: an eighth of a second, and never fewer than
// 512 frames (at low rates the filter reaches over more frames than seconds). The filter's response to a click
// lasts 30 ms at 44.1 kHz, and proportionally more frames when the rate is raised.
constexpr double leadSeconds = 0.125;
constexpr uint64_t leastLeadFrames = 512;

struct ConverterDeleter {
  void operator()(soxr* converter) const { soxr_delete(converter); }
};
using ConverterHandle = std::unique_ptr<soxr, ConverterDeleter>;

// libsndfile scales 16-bit samples by 1/32768 when it reads them as floats; the inverse brings them back
// exactly, and anything finer is rounded to the nearest step, ties to even as lrint rounds: adding and
// taking away 1.5 * 2^23 leaves a float of at most 2^15 on the nearest whole number. No call per sample,
// so that the loop over a converter's output is vectorised.
int16_t toSample(float value) {
  constexpr float rounder = 12582912.0f;
  float scaled = value * 32768.0f;
  scaled = scaled == scaled ? scaled : 0.0f;  // a float file can hold NaN
  scaled = std::min(std::max(scaled, -32768.0f), 32767.0f);
  return static_cast<int16_t>((scaled + rounder) - rounder);
}

uint64_t roundUpTo(uint64_t value, uint64_t step) { return (value + step - 1) / step * step; }

}  // namespace

bool convertibleRate(uint32_t rate) { return rate >= cardSampleRate / 256 && rate <= cardSampleRate * 256; }

uint64_t cardSamplesOf(uint64_t frames, uint32_t rate) {
  const WideUnsigned scaled = static_cast<WideUnsigned>(frames) * cardSampleRate + rate / 2;
  return static_cast<uint64_t>(scaled / rate);
}

DecodingWay decodingWay(const SoundFileReader& reader) {
  if (reader.rate() != cardSampleRate) return DecodingWay::converted;
  return reader.sixteenBit() && reader.channels() == 1 ? DecodingWay::asTheyAre : DecodingWay::mixed;
}

PieceLayout pieceLayout(DecodingWay way, uint32_t rate, double pieceSeconds) {
  PieceLayout layout;
  layout.way = way;
  layout.rate = rate;
  // The shortest span of frames that lasts a whole number of card samples.
  const uint64_t unit = rate / std::gcd(rate, cardSampleRate);
  if (way == DecodingWay::converted) {
    const auto lead = std::max(leastLeadFrames, static_cast<uint64_t>(std::ceil(leadSeconds * rate)));
    layout.leadFrames = roundUpTo(lead, unit);
    layout.tailFrames = layout.leadFrames;
  }
  const auto wanted = static_cast<uint64_t>(std::ceil(pieceSeconds * rate));
  layout.frames = roundUpTo(std::max({wanted, 4 * layout.leadFrames, uint64_t{1}}), unit);
  layout.samples = layout.frames * cardSampleRate / rate;
  return layout;
}

Piece decodePiece(const PieceLayout& layout, uint64_t piece, const MonoFeed& feed) {
  Piece result;
  const uint64_t begin = layout.way == DecodingWay::converted ? layout.beginFrame(piece) : piece * layout.frames;
  const uint64_t own = (piece + 1) * layout.frames;  // the end of the piece's own frames
  const uint64_t end = layout.way == DecodingWay::converted ? layout.endFrame(piece) : own;
  const uint64_t firstSample = piece * layout.samples;

  ConverterHandle converter;
  if (layout.way == DecodingWay::converted) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ | SOXR_LINEAR_PHASE, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    converter.reset(soxr_create(layout.rate, cardSampleRate, 1, &error, &io, &quality, &runtime));
    if (!converter) {
      result.failed = true;
      result.error = error != nullptr ? error : "the converter cannot be made";
      return result;
    }
  }

  // The converter's output starts at the card sample where the piece's first frame falls (a whole sample, as
  // the lead is whole units); only the piece's own samples are kept.
  const uint64_t outputStart = begin * cardSampleRate / layout.rate;
  std::vector<float> frames(framesPerRead);
  std::vector<float> converted(2 * framesPerRead);  // the converter gives more in several calls
  std::vector<int16_t>& kept = result.samples;
  kept.reserve(static_cast<std::size_t>(layout.samples));
  uint64_t outputAt = outputStart;
  // Of `count` samples from outputAt on, those that fall among the piece's own.
  const auto keep = [&](const float* samples, std::size_t count) {
    const uint64_t from = std::max(outputAt, firstSample);
    const uint64_t to = std::min(outputAt + count, firstSample + layout.samples);
    if (from < to) {
      const std::size_t at = kept.size();
      kept.resize(at + static_cast<std::size_t>(to - from));
      const float* source = samples + (from - outputAt);
      for (std::size_t i = 0; i < static_cast<std::size_t>(to - from); ++i) kept[at + i] = toSample(source[i]);
    }
    outputAt += count;
  };
  const auto convert = [&](const float* in, std::size_t count) {
    std::size_t used = 0;
    do {
      std::size_t took = 0;
      std::size_t made = 0;
      const soxr_error_t error = soxr_process(converter.get(), in == nullptr ? nullptr : in + used, count - used,
                                              &took, converted.data(), converted.size(), &made);
      if (error != nullptr) {
        result.error = error;
        return false;
      }
      keep(converted.data(), made);
      used += took;
      if (in == nullptr && made == 0) return true;  // drained
    } while (in == nullptr || used < count);
    return true;
  };

  uint64_t at = begin;
  while (at < end) {
    const auto want = static_cast<uint32_t>(std::min<uint64_t>(framesPerRead, end - at));
    const int64_t got = feed(frames.data(), want);
    if (got < 0) {
      result.failed = true;
      result.samples.clear();
      return result;
    }
    if (got == 0) break;
    at += static_cast<uint64_t>(got);
    if (converter) {
      if (!convert(frames.data(), static_cast<std::size_t>(got))) {
        result.failed = true;
        return result;
      }
    } else {
      keep(frames.data(), static_cast<std::size_t>(got));
    }
  }
  if (converter && !convert(nullptr, 0)) {
    result.failed = true;
    return result;
  }

  // The file's end within the piece's own frames (or before them) makes it the last: its length follows
  // from the file's duration, padded where the converter gave a sample less.
  result.reached = at;
  uint64_t length = layout.samples;
  if (at < own) {
    result.last = true;
    const uint64_t total = cardSamplesOf(at, layout.rate);
    length = total > firstSample ? total - firstSample : 0;
  }
  kept.resize(static_cast<std::size_t>(std::min(length, layout.samples)), 0);
  return result;
}

Piece copyPiece(const PieceLayout& layout, uint64_t piece, const SampleFeed& feed) {
  Piece result;
  result.samples.resize(static_cast<std::size_t>(layout.samples));
  uint64_t got = 0;
  while (got < layout.samples) {
    const auto want = static_cast<uint32_t>(std::min<uint64_t>(framesPerRead, layout.samples - got));
    const int64_t n = feed(result.samples.data() + got, want);
    if (n < 0) {
      result.failed = true;
      result.samples.clear();
      return result;
    }
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
  }
  result.last = got < layout.samples;
  result.reached = piece * layout.frames + got;
  result.samples.resize(static_cast<std::size_t>(got));
  return result;
}

}  // namespace platform
