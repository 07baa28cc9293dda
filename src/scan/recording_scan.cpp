#include "scan/recording_scan.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "scan/coincidence_actions.hpp"
#include "scan/coincidence_search.hpp"
#include "scan/comparison_start.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/levels_csv.hpp"
#include "scan/scan_timing.hpp"
#include "scan/spectral_search.hpp"
#include "scan/text_formats.hpp"

namespace scan {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The recording is conditioned and compared a window of blocks at a time (5.7 minutes, 4 MB of samples):
// long enough to keep every core busy, and with --first an early coincidence spares the rest.
constexpr uint32_t windowBlocks = 8192;
constexpr std::size_t windowSamples = std::size_t{windowBlocks} * matching::blockSamples;

// The sound of one recording as it arrives from the decoder, handed on in windows of whole blocks.
class SoundWindows {
 public:
  // The first `skip` samples of the recording are left out.
  SoundWindows(platform::SoundFileDecoder& decoder, std::size_t index, uint64_t skip)
      : decoder_(decoder), index_(index), skip_(skip) {}

  // The next window's samples (whole blocks; empty at the end or on a failure), waiting for the decoder with
  // `waiting` called now and then.
  std::span<const int16_t> next(const platform::SoundFileDecoder::Waiting& waiting) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(handed_));
    while (pending_.size() < windowSamples && !ended_) {
      const Clock::time_point start = Clock::now();
      const platform::Delivery delivery = decoder_.next(index_, piece_, error_, waiting);
      waited_ += secondsSince(start);
      if (delivery == platform::Delivery::samples) {
        const auto skipped = static_cast<std::ptrdiff_t>(std::min<uint64_t>(skip_, piece_.size()));
        skip_ -= static_cast<uint64_t>(skipped);
        pending_.insert(pending_.end(), piece_.begin() + skipped, piece_.end());
      } else {
        ended_ = true;
        failed_ = delivery == platform::Delivery::failed;
      }
    }
    const std::size_t whole = std::min(pending_.size(), windowSamples) / matching::blockSamples;
    handed_ = whole * matching::blockSamples;
    return std::span<const int16_t>(pending_).first(handed_);
  }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  double waited() const { return waited_; }

 private:
  platform::SoundFileDecoder& decoder_;
  std::size_t index_;
  uint64_t skip_;
  std::vector<int16_t> pending_;
  std::vector<int16_t> piece_;
  std::size_t handed_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  std::string error_;
  double waited_ = 0.0;
};

}  // namespace

RecordingOutcome scanRecording(ScanContext& context, platform::SoundFileDecoder& decoder, std::size_t index,
                               const std::string& stem, const std::string& label) {
  const Clock::time_point start = Clock::now();
  const ScanOptions& options = context.options;
  const std::string& file = options.files[index];
  restartProgress(context.progress);
  platform::SoundFileFacts facts;
  std::string error;
  if (!decoder.open(index, facts, error, [&] { showProgressText(context.progress, label + " opening"); })) {
    clearProgress(context.progress);
    std::fprintf(context.err, "orvanne-scan: %s; skipped\n", error.c_str());
    return {false, 0};
  }
  // The header's length, where it tells one, makes the progress a fraction; it decides nothing else.
  const double expectedBlocks = facts.announcedSamples > 0 ? static_cast<double>(facts.announcedSamples) / 256 : 0;
  uint32_t scanned = 0;
  const auto showDone = [&](double blocks, const char* doing) {
    if (expectedBlocks > 0) {
      showProgress(context.progress, label + doing, blocks / expectedBlocks);
    } else {
      const std::string seconds = std::to_string(static_cast<uint64_t>(blocks / 24));
      showProgressText(context.progress, label + doing + " " + seconds + " s");
    }
  };

  const InputStart inputStart = inputStartFor(options, context.set);
  SoundWindows sound(decoder, index, inputStart.firstSample);
  InputConditioner conditioner(inputStart);
  std::optional<CoincidenceSearch> slope;
  std::optional<SpectralSearch> spectral;
  if (context.spectral != nullptr) {
    spectral.emplace(*context.spectral, *context.spectralRivals, options.sensitivity, options.first);
  } else {
    slope.emplace(context.engine, options.threshold, options.first);
  }
  const auto finished = [&] { return slope ? slope->finished() : spectral->finished(); };
  RecordingTimes times;
  if (context.outputs.plot) context.plot.startRecording(file, static_cast<uint16_t>(context.set.patterns.size()));
  int firstPattern = 0;
  // What a window's levels and coincidences (the spectral detector's events) make; `input` holds the blocks of
  // the coincidences and the 71 before each.
  const auto actOn = [&](const WindowLevels& window, const ConditionedInput& input) {
    actOnCoincidences(context, file, stem, input, window.found);
    if (context.outputs.levels &&
        !writeLevelsCsvRows(context.outputs.levels.get(), file, window.levels, window.levels.blocks,
                            inputStart.firstSample)) {
      context.levelsFailed = true;
    }
    if (context.outputs.plot) context.plot.add(window.levels, window.found);
    if (finished()) firstPattern = context.set.patterns[window.found.front().channel].number;
    scanned += window.levels.blocks;
  };
  while (!finished()) {
    const std::span<const int16_t> samples = sound.next([&] { showDone(scanned, " decoding"); });
    if (samples.empty()) break;
    const Clock::time_point conditionStart = Clock::now();
    // The spectral detector hears the corrected samples alone.
    const ConditionedInput input = spectral ? conditioner.correct(samples) : conditioner.condition(samples);
    times.conditioning += secondsSince(conditionStart);
    if (spectral) {
      if (context.progress.enabled) showDone(scanned, "");
      actOn(spectral->scan(input), spectral->heard());
      continue;
    }
    const uint32_t count = input.blocks - input.firstBlock;
    const auto report = [&](double done) { showDone(scanned + done * count, ""); };
    actOn(slope->scan(input, input.firstBlock, count,
                      context.progress.enabled ? ProgressReport(report) : ProgressReport()),
          input);
  }
  if (spectral && !spectral->finished()) actOn(spectral->finish(), spectral->heard());
  clearProgress(context.progress);
  context.report.flush();
  if (sound.failed()) {
    std::fprintf(context.err, "orvanne-scan: %s; %s\n", sound.error().c_str(),
                 scanned == 0 ? "skipped"
                              : ("skipped from " + blockEndTime(scanned - 1, inputStart.firstSample) + " s on").c_str());
  }
  times.soundSeconds = scanned / 24.0;
  times.decoding = decoder.seconds(index);
  times.waitedForSound = sound.waited();
  times.correlation = slope ? slope->correlationSeconds() : spectral->seconds();
  times.wall = secondsSince(start);
  if (options.timing) {
    printRecordingTiming(context.err, file, times, context.engine.method, slope ? slope->largestRoundingDistance() : 0.0);
  }
  return {!sound.failed(), firstPattern};
}

}  // namespace scan
