// Speed of orvanne-scan on recordings of an hour: the correlation of every block against 12 and 255 patterns
// at 3.0 s, by the popcount kernel and by the FFT, on all cores and on one; where the FFT overtakes the kernel
// (1..12 patterns); the transform size; and, apart from the correlation, the decoding of sound files and the
// conditioning; the spectral detector (--detector=spectral) on one core against 12 patterns, and their
// enrolment. Every entry reports the times real time it reaches (x_real_time) and, for the correlation and the
// spectral detector, seconds per hour of sound.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <memory>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

#include "matching/conditioning.hpp"
#include "matching/correlation.hpp"
#include "matching/pattern_preparation.hpp"
#include "matching/popcount_table.hpp"
#include "platform/host/sound_file.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/fft_figures.hpp"
#include "scan/level_engine.hpp"
#include "scan/scan_noise.hpp"
#include "scan/spectral_search.hpp"

namespace {

using scan::CorrelationMethod;

constexpr uint32_t hourBlocks = 3600 * 24;

using scan::testing::noise;

const scan::ConditionedInput& hourOfSound() {
  static const scan::ConditionedInput input = scan::conditionInput(noise(std::size_t{hourBlocks} * 256, 1, 8000));
  return input;
}

// 255 patterns prepared as comparison mode prepares them, from noise bursts.
const std::vector<matching::PatternMask>& preparedMasks() {
  static const std::vector<matching::PatternMask> masks = [] {
    std::vector<matching::PatternMask> result;
    matching::ConditioningState conditioning;
    auto correlation = std::make_unique<matching::CorrelationState>();
    matching::buildPopcountTable(correlation->popcountTable);
    for (uint32_t n = 1; result.size() < 255; ++n) {
      auto samples = noise(matching::patternSamples, 1000 + n, 6000);
      const auto prepared = matching::preparePatternSamples(
          std::span<int16_t, matching::patternSamples>(samples.data(), samples.size()), conditioning, *correlation, 0);
      if (prepared.accepted) result.push_back(correlation->masks[0]);
    }
    return result;
  }();
  return masks;
}

std::vector<const matching::PatternMask*> firstMasks(std::size_t count) {
  std::vector<const matching::PatternMask*> masks;
  for (std::size_t p = 0; p < count; ++p) masks.push_back(&preparedMasks()[p]);
  return masks;
}

void report(benchmark::State& state, double soundSeconds, double seconds, uint64_t runs) {
  state.counters["x_real_time"] = soundSeconds * static_cast<double>(runs) / seconds;
  state.counters["s_per_hour"] = seconds / static_cast<double>(runs) * 3600.0 / soundSeconds;
}

// Processor time of the whole process, every thread's.
double processorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Arguments: patterns, threads (0: all), method, blocks, transform size (0: the default).
void correlation(benchmark::State& state) {
  const auto patterns = static_cast<std::size_t>(state.range(0));
  const auto threads = static_cast<unsigned>(state.range(1));
  const auto method = static_cast<CorrelationMethod>(state.range(2));
  const auto blocks = static_cast<uint32_t>(state.range(3));
  const scan::ConditionedInput& input = hourOfSound();
  scan::LevelEngine engine = scan::makeLevelEngine(firstMasks(patterns), 72, threads, method);
  if (state.range(4) != 0) {
    engine.fft = scan::makeFftCorrelator(engine.masks, 72, static_cast<uint32_t>(state.range(4)));
  }
  state.SetLabel(std::string(method == CorrelationMethod::fft ? "fft" : "popcount") + " on " +
                 std::to_string(engine.threads) + " threads");
  uint64_t runs = 0;
  const double processorBefore = processorSeconds();
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const scan::LevelTable table = scan::computeLevels(engine, input, 0, blocks);
    benchmark::DoNotOptimize(table.levels.data());
    ++runs;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  report(state, blocks / 24.0, seconds, runs);
  // The work itself, all threads together: the figure that other load on a shared machine changes least.
  state.counters["cpu_s_per_hour"] =
      (processorSeconds() - processorBefore) / static_cast<double>(runs) * 3600.0 / (blocks / 24.0);
}

constexpr int64_t popcount = static_cast<int64_t>(CorrelationMethod::popcount);
constexpr int64_t fft = static_cast<int64_t>(CorrelationMethod::fft);

// The targets: an hour against 12 patterns on all cores and on one, and against 255 on all cores.
BENCHMARK(correlation)
    ->ArgNames({"patterns", "threads", "method", "blocks", "transform"})
    ->Args({12, 0, popcount, hourBlocks, 0})
    ->Args({12, 0, fft, hourBlocks, 0})
    ->Args({12, 1, popcount, hourBlocks, 0})
    ->Args({12, 1, fft, hourBlocks, 0})
    ->Args({255, 0, popcount, hourBlocks, 0})
    ->Args({255, 0, fft, hourBlocks, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// 255 patterns on one core for ten minutes of sound: the per-core figure, which other work on the machine
// disturbs least.
BENCHMARK(correlation)
    ->Name("one_core")
    ->ArgNames({"patterns", "threads", "method", "blocks", "transform"})
    ->Args({255, 1, fft, 600 * 24, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Where the FFT overtakes the kernel: ten minutes against 1..12 patterns on one core and on all, and short
// recordings (10 s, 1 min), which leave most of a transform unused.
void crossover(benchmark::internal::Benchmark* b) {
  b->ArgNames({"patterns", "threads", "method", "blocks", "transform"});
  for (const int64_t patterns : {1, 2, 3, 4, 6, 12}) {
    for (const int64_t threads : {1, 0}) {
      for (const int64_t method : {popcount, fft}) b->Args({patterns, threads, method, 600 * 24, 0});
    }
  }
  for (const int64_t blocks : {240, 1440}) {
    for (const int64_t patterns : {1, 12}) {
      for (const int64_t threads : {1, 0}) {
        for (const int64_t method : {popcount, fft}) b->Args({patterns, threads, method, blocks, 0});
      }
    }
  }
}
BENCHMARK(correlation)->Name("crossover")->Apply(crossover)->Unit(benchmark::kMillisecond)->UseRealTime();

// The transform size: ten minutes against 12 patterns on one core.
BENCHMARK(correlation)
    ->Name("transform_size")
    ->ArgNames({"patterns", "threads", "method", "blocks", "transform"})
    ->Args({12, 1, fft, 600 * 24, 32768})
    ->Args({12, 1, fft, 600 * 24, 65536})
    ->Args({12, 1, fft, 600 * 24, 131072})
    ->Args({12, 1, fft, 600 * 24, 262144})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Twelve patterns of the kinds people record, made here, each 0.3 s into 3.0 s of a quiet room: struck chimes
// of four notes, two-tone rings and knocks (short bursts of noise), at pitches a whole tone apart.
std::vector<int16_t> spectralPatternSamples(int n) {
  std::vector<int16_t> samples = noise(matching::patternSamples, 2000 + static_cast<uint32_t>(n), 20);
  const std::vector<int16_t> knock = noise(matching::patternSamples, 3000 + static_cast<uint32_t>(n), 9000);
  const double pitch = 400.0 * std::pow(2.0, n / 6.0);
  constexpr double ratios[4] = {1.0, 1.25, 1.5, 2.0};
  constexpr std::size_t start = 1843;
  for (std::size_t i = start; i < samples.size(); ++i) {
    const double t = static_cast<double>(i - start) / 6144.0;
    const int k = static_cast<int>(t / 0.4);
    const double since = t - 0.4 * k;
    double v = 0.0;
    if (n % 3 == 0 && k < 4) {
      v = 9000.0 * std::exp(-since / 0.4) * std::sin(2.0 * std::numbers::pi * pitch * ratios[k] * since);
    } else if (n % 3 == 1 && t < 2.0) {
      v = 6000.0 * std::sin(2.0 * std::numbers::pi * pitch * (static_cast<int>(t / 0.05) % 2 == 0 ? 1.0 : 1.25) * t);
    } else if (n % 3 == 2 && k < 4) {
      v = knock[i] * std::exp(-since / 0.03);
    }
    samples[i] = static_cast<int16_t>(std::clamp(samples[i] + v, -32768.0, 32767.0));
  }
  return samples;
}

const std::vector<detector::SpectralPattern>& spectralPatterns() {
  static const std::vector<detector::SpectralPattern> patterns = [] {
    std::vector<detector::SpectralPattern> enrolled;
    for (int n = 1; n <= 12; ++n) enrolled.push_back(detector::enrolPattern(static_cast<uint8_t>(n), spectralPatternSamples(n)));
    return enrolled;
  }();
  return patterns;
}

// The spectral detector over the hour against the 12 patterns, on one core: the scores of every block and the
// events, as orvanne-scan --detector=spectral --threads=1 makes them, enrolment apart.
void spectral(benchmark::State& state) {
  const scan::ConditionedInput& input = hourOfSound();
  const std::vector<detector::SpectralPattern>& patterns = spectralPatterns();
  const detector::Rivals rivals = detector::rivalsOf(patterns, detector::defaultSensitivity);
  uint64_t runs = 0;
  const double processorBefore = processorSeconds();
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    scan::SpectralSearch search(patterns, rivals, detector::defaultSensitivity, false);
    const scan::WindowLevels window = search.scan(input);
    benchmark::DoNotOptimize(window.levels.levels.data());
    const scan::WindowLevels last = search.finish();
    benchmark::DoNotOptimize(last.levels.levels.data());
    ++runs;
  }
  report(state, 3600.0, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), runs);
  state.counters["cpu_s_per_hour"] = (processorSeconds() - processorBefore) / static_cast<double>(runs);
}
BENCHMARK(spectral)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Enrolling the 12 patterns on one core (templates, decoys, thresholds, which of them hear each other), which a
// scan pays once.
void spectralEnrolment(benchmark::State& state) {
  std::vector<std::vector<int16_t>> samples;
  for (int n = 1; n <= 12; ++n) samples.push_back(spectralPatternSamples(n));
  uint64_t runs = 0;
  const double processorBefore = processorSeconds();
  for (auto _ : state) {
    std::vector<detector::SpectralPattern> patterns;
    for (std::size_t p = 0; p < samples.size(); ++p) {
      patterns.push_back(detector::enrolPattern(static_cast<uint8_t>(p + 1), samples[p]));
    }
    const detector::Rivals rivals = detector::rivalsOf(patterns, detector::defaultSensitivity);
    benchmark::DoNotOptimize(rivals.data());
    ++runs;
  }
  state.counters["cpu_s_for_12"] = (processorSeconds() - processorBefore) / static_cast<double>(runs);
}
BENCHMARK(spectralEnrolment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Conditioning an hour: the sequential part before the correlation.
void conditioning(benchmark::State& state) {
  const std::vector<int16_t> samples = noise(std::size_t{hourBlocks} * 256, 2, 8000);
  uint64_t runs = 0;
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const scan::ConditionedInput input = scan::conditionInput(samples);
    benchmark::DoNotOptimize(input.bits.data());
    ++runs;
  }
  report(state, 3600.0, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), runs);
}
BENCHMARK(conditioning)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Decoding from a file: an hour of 16-bit mono at 6144 Hz (taken sample for sample), and ten minutes of 44.1 kHz
// stereo WAV and FLAC (mixed and resampled), reported per hour. Arguments: file type, rate, channels, seconds.
void decoding(benchmark::State& state) {
  const auto type = static_cast<platform::SoundFileType>(state.range(0));
  const auto rate = static_cast<uint32_t>(state.range(1));
  const auto channels = static_cast<uint32_t>(state.range(2));
  const auto length = static_cast<std::size_t>(state.range(3));
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("orvanne-scan-bench-" + std::to_string(::getpid()) +
                             (type == platform::SoundFileType::flacPcm16 ? ".flac" : ".wav")))
                               .string();
  const std::string error =
      platform::writeSoundFile(path, type, rate, channels, noise(length * rate * channels, 3, 8000));
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  uint64_t runs = 0;
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const platform::DecodedSound sound = platform::decodeSoundFile(path);
    if (!sound.ok) state.SkipWithError(sound.error.c_str());
    benchmark::DoNotOptimize(sound.samples.data());
    ++runs;
  }
  report(state, static_cast<double>(length),
         std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), runs);
  std::filesystem::remove(path);
}
BENCHMARK(decoding)
    ->ArgNames({"type", "rate", "channels", "seconds"})
    ->Args({static_cast<int64_t>(platform::SoundFileType::wavPcm16), 6144, 1, 3600})
    ->Args({static_cast<int64_t>(platform::SoundFileType::wavPcm16), 44100, 2, 600})
    ->Args({static_cast<int64_t>(platform::SoundFileType::flacPcm16), 44100, 2, 600})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
