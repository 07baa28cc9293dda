// Speed of the virtual clock under the comparison capture: ten minutes of Line-In through the card's mixer,
// ADC, DSP blocks and auto-init DMA into memory, with the program's half-buffer handler at every interrupt,
// all driven at port level. Reports machine seconds per real second (100 or more means ten minutes take
// under 6 s) and the percent of real time the simulation needs.

#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/devices/capture_run.hpp"

namespace {

void captureTenMinutes(benchmark::State& state) {
  constexpr uint64_t seconds = 600;
  uint64_t runs = 0;
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    devices_test::KnownSource line;
    const devices_test::CaptureRunResult result = devices_test::runComparisonCapture(seconds, line);
    if (result.mismatchedHalves != 0 || result.halves != seconds * 24) state.SkipWithError("capture went wrong");
    benchmark::DoNotOptimize(result.halves);
    ++runs;
  }
  const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const auto machine = static_cast<double>(runs * seconds);
  state.counters["machine_s_per_s"] = machine / real;
  state.counters["pct_of_real_time"] = 100.0 * real / machine;
}
BENCHMARK(captureTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
