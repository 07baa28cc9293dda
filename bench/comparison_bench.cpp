// Speed of comparison mode on the assembled PC, on the virtual clock, as the program runs it: every turn of
// the loop correlates the newest block with the marked patterns, handles their levels, steps the diagrams and
// looks at the panel and the keys, then waits for the card's next block.
//
// loopTurn/N: N patterns at 3.0 s. Reports the program's own live performance figure (the one the panel
// shows: 100 x one block period / the time from a block's arrival to the figure, less 5) as
// `performance_figure`, the mean of the figures the turns showed.
// hourOfInput: 12 patterns over one hour of input (86400 blocks), each pattern's sound once in it; reports
// machine seconds per real second (30 or more: the hour in under two minutes).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "matching/comparison.hpp"
#include "matching/comparison_state.hpp"
#include "matching/real_time_percent.hpp"
#include "platform/machine/audio_stream.hpp"
#include "platform/pc/pc.hpp"
#include "screen/text_output.hpp"
#include "soundcard/card_buffers.hpp"
#include "soundcard/dsp.hpp"
#include "soundcard/mixer.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/file_names.hpp"
#include "storage/pattern_catalogue.hpp"
#include "storage/wav_files.hpp"

namespace {

constexpr uint32_t rate = platform::cardSampleRate;
constexpr size_t patternLength = 18432;

int16_t noiseSample(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<int16_t>(static_cast<int>(state >> 16) % 12001 - 6000);
}

std::vector<int16_t> patternSound(uint32_t seed) {
  std::vector<int16_t> samples(patternLength);
  uint32_t state = seed * 2654435761u + 12345u;
  for (auto& s : samples) s = noiseSample(state);
  return samples;
}

// Endless noise with pattern k's sound starting at minute k + 1 (k = 0..11).
class HourSource final : public platform::AudioSource {
 public:
  explicit HourSource(const std::vector<std::vector<int16_t>>& patterns) : patterns_(patterns) {}
  void read(int16_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i, ++next_) {
      const uint64_t minute = next_ / (60 * rate);
      const uint64_t into = next_ % (60 * rate);
      out[i] = minute >= 1 && minute <= patterns_.size() && into < patternLength ? patterns_[minute - 1][into]
                                                                                  : noiseSample(state_);
    }
  }

 private:
  const std::vector<std::vector<int16_t>>& patterns_;
  uint64_t next_ = 0;
  uint32_t state_ = 99;
};

[[noreturn]] void stop(const char* why) {
  std::fprintf(stderr, "comparison_bench: %s\n", why);
  std::abort();
}

// The program's state for comparison mode, as start-up leaves it, with n patterns marked.
struct Bench {
  Bench(uint8_t patternCount, platform::AudioSource* line)
      : root(std::filesystem::temp_directory_path() / ("orvanne-bench-" + std::to_string(::getpid()))),
        pc(options(root, line)),
        screen(screen::makeScreenState(screen::devicesOf(pc))),
        catalogue(storage::makePatternCatalogue(true)) {
    pc.machine().setTerminateHandler([](uint8_t) { stop("the program ended"); });
    card.config = soundcard::CardConfig{0x220, 4, 13, 5, 0x0D, 1, 5};
    if (!soundcard::resetDsp(pc.machine(), card.config)) stop("no card");
    if (!soundcard::placeCardBuffers(pc.machine().memory(), card.buffers)) stop("no memory");
    soundcard::applyMixerSettings(pc.machine(), card.config, 0, 22, 22);
    screen::enterGraphicsScreen(screen);
    pc.dos().makeDirectory("patterns");
    for (uint8_t n = 1; n <= patternCount; ++n) {
      sounds.push_back(patternSound(n));
      const auto buffer = soundcard::patternBufferBytes(pc.machine().memory(), card.buffers);
      storage::encodeSamples(sounds.back(), std::span<uint8_t>(buffer).subspan(2 * storage::patternFirstSample));
      const storage::PatternSlot remark = storage::defaultRemark(n);
      if (!storage::writePatternFile(pc.dos(), storage::patternFilePath(n), buffer, storage::blankCreationStamp,
                                     remark.remarkLength, remark.remarkText)) {
        stop("pattern file");
      }
      storage::loadPatternSlot(pc.dos(), catalogue, n);
    }
  }
  ~Bench() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  static platform::PcOptions options(const std::filesystem::path& root, platform::AudioSource* line) {
    std::filesystem::create_directories(root);
    platform::PcOptions o;
    o.dosRoot = root;
    o.card.lineIn = line;
    o.startTime = platform::LocalDateTime{2001, 11, 20, 10, 12, 13};
    return o;
  }

  matching::ComparisonContext context() {
    return matching::ComparisonContext{
        .pc = pc,
        .settings = settings,
        .card = card,
        .screen = screen,
        .catalogue = catalogue,
        .conditioning = conditioning,
        .correlation = correlation,
        .pseudoRandom = pseudoRandom,
        .managerDcMean = dcMean,
        .hasMmx = true,
        // As on a host fast enough for vertical synchronisation, which the program then turns on.
        .measuredPerformance = [](uint8_t, uint16_t) { return uint16_t{1000}; },
        .hooks =
            matching::ComparisonHooks{
                .fatalFileError = [] { stop("file error"); },
                .startMeasureTimer = [] {},
                .restoreSystemTimer = [] {},
                .readPreciseTime =
                    [this] {
                      const uint32_t now = pc.machine().preciseTimerClocks();
                      readings.push_back(now);
                      return now;
                    },
                .restoreCardVector = [] {},
                .quitProgram = [](uint8_t) { stop("quit"); },
            },
        .state = state,
    };
  }

  std::filesystem::path root;
  platform::Pc pc;
  matching::RunSettings settings;
  soundcard::CardState card;
  screen::ScreenState screen;
  storage::PatternCatalogue catalogue;
  matching::ConditioningState conditioning;
  matching::CorrelationState correlation;
  matching::PseudoRandomState pseudoRandom;
  int16_t dcMean = 0;
  matching::ComparisonState state;
  std::vector<std::vector<int16_t>> sounds;
  std::vector<uint32_t> readings;  // every precise-time reading of the loop, in order
};

class NoiseSource final : public platform::AudioSource {
 public:
  void read(int16_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i) out[i] = noiseSample(state_);
  }

 private:
  uint32_t state_ = 7;
};

void loopTurn(benchmark::State& run) {
  NoiseSource line;
  Bench bench(static_cast<uint8_t>(run.range(0)), &line);
  matching::ComparisonContext context = bench.context();
  if (!matching::startComparison(context)) stop("pattern refused");
  double figures = 0;
  int shown = 0;
  for (auto _ : run) {
    const size_t before = bench.readings.size();
    if (!matching::comparisonTurn(context)) stop("left");
    // A turn that showed the figure read the time twice: for the figure, and at the next block's arrival.
    if (bench.readings.size() - before == 2) {
      figures += matching::percentOfRealTime(bench.readings[before - 1], bench.readings[before]);
      ++shown;
    }
  }
  run.counters["performance_figure"] = shown > 0 ? figures / shown : 0;
}
BENCHMARK(loopTurn)->Arg(1)->Arg(12)->Unit(benchmark::kMicrosecond)->Iterations(24 * 60);

void hourOfInput(benchmark::State& run) {
  constexpr int blocks = 3600 * 24;
  for (auto _ : run) {
    run.PauseTiming();
    std::vector<std::vector<int16_t>> sounds;
    for (uint32_t n = 1; n <= 12; ++n) sounds.push_back(patternSound(n));
    HourSource line(sounds);
    Bench bench(12, &line);
    matching::ComparisonContext context = bench.context();
    run.ResumeTiming();
    const auto began = std::chrono::steady_clock::now();
    if (!matching::startComparison(context)) stop("pattern refused");
    for (int i = 0; i < blocks; ++i) {
      if (!matching::comparisonTurn(context)) stop("left");
    }
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    uint32_t found = 0;
    for (uint8_t k = 0; k < 12; ++k) found += bench.state.channels[k].coincidenceCount;
    run.counters["machine_s_per_s"] = static_cast<double>(bench.pc.machine().now()) / 1e9 / real;
    run.counters["coincidences"] = found;
    if (found != 12) run.SkipWithError("the patterns were not each found once");
  }
}
BENCHMARK(hourOfInput)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
