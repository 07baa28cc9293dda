// orvanne-scan and the program on real files, run as a user runs them: the binaries in a directory of generated
// sound, by hand, not in the tests. The directory is $ORVANNE_BENCH_DIR, kept for the next run (the inputs take
// minutes to make), else a scratch directory in /dev/shm, removed at the end. sox makes the inputs
// and, side by side with the scan of the same hour of 44.1 kHz stereo FLAC, converts it to 6144 Hz mono, so
// that the ratio of the two says how the scan's cost compares with the cost of merely decoding and converting;
// flac makes the long files of silence.
//
//   HourFlac/threads:N    one hour of pink noise against 12 patterns: wall, processor time, peak RSS, and sox's
//   LongFiles/...         peak RSS over a 24-hour file, ten 12-hour files, a 48-hour file (silence: the FLAC
//                         stays small, the converter and the correlation do all their work)
//   LineIn/hours:N        the program with --line-in=file: (the same silence) on the virtual clock: seconds to
//                         its first second of machine time, and its peak RSS comparing the whole file
//
// Every entry runs once; the figures are counters. Say whether the machine was quiet (uptime) when quoting them.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "matching/pattern_preparation.hpp"
#include "platform/dos/dos_files.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/file_names.hpp"
#include "storage/wav_files.hpp"
#include "scan/scan_noise.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Finished {
  int status = -1;
  double wall = 0.0;
  double processor = 0.0;  // user and system time of the process and its threads
  double peakRssMiB = 0.0;
  std::string err;
};

// Runs a program in `directory` with standard output to /dev/null and standard error into a file.
Finished runProgram(const fs::path& directory, const std::vector<std::string>& command) {
  std::vector<std::string> texts = command;
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const std::string errPath = (directory / "err.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  Finished finished;
  const auto began = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  finished.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  finished.processor = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  finished.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::ifstream in(errPath);
  std::stringstream text;
  text << in.rdbuf();
  finished.err = text.str();
  return finished;
}

using scan::testing::noise;

// The scratch directory: 12 noise patterns written by the program's own writer, and the inputs, each made
// when an entry first needs it.
class Scene {
 public:
  Scene() {
    const char* kept = std::getenv("ORVANNE_BENCH_DIR");
    keep_ = kept != nullptr && kept[0] != '\0';
    directory_ = keep_ ? fs::path(kept) : fs::path("/dev/shm") / ("orvanne-scan-files-" + std::to_string(::getpid()));
    fs::create_directories(directory_ / "patterns");
    platform::DosFiles dos(directory_);
    for (uint8_t n = 1; n <= 12; ++n) {
      std::vector<uint8_t> buffer(storage::patternBufferBytes, 0);
      storage::encodeSamples(noise(matching::patternSamples, n, 6000),
                             std::span<uint8_t>(buffer).subspan(storage::patternFirstSample * 2));
      std::array<uint8_t, storage::remarkCapacity> remark{};
      storage::writePatternFile(dos, storage::patternFilePath(n),
                                storage::ConstPatternBufferBytes(buffer.data(), buffer.size()),
                                storage::blankCreationStamp, 0, remark);
    }
  }
  ~Scene() {
    std::error_code ignored;
    if (!keep_) fs::remove_all(directory_, ignored);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const fs::path& directory() const { return directory_; }

  // `name` made by sox from its effects (e.g. "synth 3600 pinknoise vol 0.3") at 44.1 kHz stereo.
  std::string input(const std::string& name, const std::vector<std::string>& effects, std::string& error) {
    const fs::path path = directory_ / name;
    if (fs::exists(path)) return path.string();
    std::vector<std::string> command{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path.string()};
    command.insert(command.end(), effects.begin(), effects.end());
    const Finished made = runProgram(directory_, command);
    if (made.status != 0) error = "sox could not make " + name + " (is sox installed?): " + made.err;
    return path.string();
  }

  // `hours` of digital silence at 44.1 kHz stereo, by flac from zeros (sox takes minutes for a day of it).
  std::string silence(int64_t hours, std::string& error) {
    const fs::path path = directory_ / (std::to_string(hours) + "h.flac");
    if (fs::exists(path)) return path.string();
    const std::string bytes = std::to_string(hours * 3600 * 44100 * 4);
    const Finished made = runProgram(
        directory_, {"sh", "-c",
                     "head -c " + bytes + " /dev/zero | flac -s -0 --force-raw-format --endian=little --sign=signed "
                     "--channels=2 --bps=16 --sample-rate=44100 -f -o '" + path.string() + "' -"});
    if (made.status != 0) error = "flac could not make " + path.string() + " (is flac installed?): " + made.err;
    return path.string();
  }

 private:
  fs::path directory_;
  bool keep_ = false;
};

Scene& scene() {
  static Scene made;
  return made;
}

std::string threadsOption(int64_t threads) { return "--threads=" + std::to_string(threads); }

void report(benchmark::State& state, const Finished& run, double soundSeconds) {
  state.counters["wall_s"] = run.wall;
  state.counters["cpu_s"] = run.processor;
  state.counters["peak_rss_MiB"] = run.peakRssMiB;
  state.counters["x_real_time"] = soundSeconds / run.wall;
}

void hourFlac(benchmark::State& state) {
  std::string error;
  const std::string hour = scene().input("hour.flac", {"synth", "3600", "pinknoise", "vol", "0.3"}, error);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    const Finished scan = runProgram(scene().directory(), {ORVANNE_SCAN_BINARY, threadsOption(state.range(0)), hour});
    const std::string converted = (scene().directory() / "sox.wav").string();
    const Finished sox =
        runProgram(scene().directory(), {"sox", hour, "-r", "6144", "-c", "1", "-b", "16", converted});
    if (scan.status != 0 || sox.status != 0) state.SkipWithError((scan.err + sox.err).c_str());
    report(state, scan, 3600.0);
    state.counters["sox_wall_s"] = sox.wall;
    state.counters["sox_cpu_s"] = sox.processor;
    // Per core: how many times less processor time the scan takes than sox's conversion alone.
    state.counters["sox_cpu_per_scan_cpu"] = sox.processor / scan.processor;
  }
  fs::remove(scene().directory() / "sox.wav");
}
BENCHMARK(hourFlac)->Name("HourFlac")->ArgName("threads")->Arg(15)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// Silence: long files stay small, and every stage still does its work on every sample.
void longFiles(benchmark::State& state) {
  const auto hours = state.range(0);
  const auto files = state.range(1);
  std::string error;
  const std::string path = scene().silence(hours, error);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::string> command{ORVANNE_SCAN_BINARY, threadsOption(state.range(2))};
  for (int64_t f = 0; f < files; ++f) command.push_back(path);
  for (auto _ : state) {
    const Finished scan = runProgram(scene().directory(), command);
    if (scan.status != 0) state.SkipWithError(scan.err.c_str());
    report(state, scan, static_cast<double>(hours * files) * 3600.0);
  }
}
BENCHMARK(longFiles)
    ->Name("LongFiles")
    ->ArgNames({"hours", "files", "threads"})
    ->Args({24, 1, 15})
    ->Args({24, 1, 1})
    ->Args({12, 10, 15})
    ->Args({12, 10, 2})
    ->Args({48, 1, 15})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void lineIn(benchmark::State& state) {
  const auto hours = state.range(0);
  std::string error;
  const std::string path = scene().silence(hours, error);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    // One second of machine time: the start-up, the file's opening and its first piece.
    const Finished start = runProgram(scene().directory(), {ORVANNE_BINARY, "--headless", "--clock=virtual",
                                                            "--max-run=1", "--line-in=file:" + path});
    // The whole file in comparison against the 12 patterns.
    const Finished run = runProgram(scene().directory(),
                                    {ORVANNE_BINARY, "--headless", "--clock=virtual",
                                     "--max-run=" + std::to_string(hours * 3600), "--line-in=file:" + path, "/i"});
    if (start.status != 0 || run.status != 0) state.SkipWithError((start.err + run.err).c_str());
    state.counters["start_to_1s_s"] = start.wall;
    state.counters["peak_rss_MiB"] = run.peakRssMiB;
    state.counters["whole_file_wall_s"] = run.wall;
  }
}
BENCHMARK(lineIn)->Name("LineIn")->ArgName("hours")->Arg(12)->Arg(24)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
