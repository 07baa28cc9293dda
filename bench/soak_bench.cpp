// Long runs of the program binary, by hand or in a nightly job (not in the tests of every commit):
//
//   Soak/hours:N   N hours of machine time on the virtual clock in comparison mode with 12 patterns and check
//                  files on, from an input that loops every 24 minutes and holds each pattern's sound once, so
//                  a coincidence comes every 2 minutes. Afterwards every coincidence must have its log row at
//                  the clock's time and its check file, the Finish row must stand at the run's end, the Now line
//                  of a screenshot taken half a second before it must show the clock's time, and the block
//                  handler must have taken 24 blocks a second and lost none. Reports the peak RSS of the
//                  program and how much faster than real time the run went.
//   LoadCheck/minutes:M   M minutes of the same comparison on the real clock while another process keeps every
//                  core busy: the blocks lost (must stay 0), the capture samples lost, and the performance
//                  figure, read off a screenshot every 30 s (must stay at 100 or more).
//
//   build/release/bench/soak_bench --benchmark_filter=Soak/hours:1/
//   build/release/bench/soak_bench --benchmark_filter=Soak/hours:24/
//   build/release/bench/soak_bench --benchmark_filter=LoadCheck/minutes:10/
//
// ORVANNE_SOAK_KEEP=1 keeps each run's directory (its log, check files and screenshots) and names it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/program_font.hpp"
#include "e2e/support/log_rows.hpp"
#include "platform/host/sound_file.hpp"
#include "storage/wav_layout.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t rate = 6144;
constexpr int patternCount = 12;
// One pattern's sound every 2 minutes, each ending a minute into its slot: the input repeats every 24 minutes.
constexpr int slotSeconds = 120;
constexpr int soundEndInSlot = 60;
const std::tm soakStart = [] {
  std::tm start{};
  start.tm_year = 2001 - 1900;
  start.tm_mon = 10;
  start.tm_mday = 20;
  start.tm_hour = 10;
  return start;
}();

// Noise of its own for each seed. (Seeds of one linear congruential generator all run on one cycle: two of
// them a few hundred thousand steps apart put one pattern's sound into another's noise.)
std::vector<int16_t> noise(uint32_t seed, size_t count) {
  std::vector<int16_t> samples(count);
  std::mt19937 generator(seed);
  for (auto& s : samples) s = static_cast<int16_t>(static_cast<int>(generator() % 12001) - 6000);
  return samples;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The run's directory: 12 pattern files, the looping input and the key script beside them.
struct Scene {
  fs::path directory;
  fs::path input;

  explicit Scene(const std::string& label) {
    std::string name = (fs::temp_directory_path() / ("orvanne-" + label + "-XXXXXX")).string();
    if (::mkdtemp(name.data()) != nullptr) directory = name;
    input = directory / "input" / "loop.wav";
    std::vector<int16_t> loop;
    for (int k = 1; k <= patternCount; ++k) {
      const std::vector<int16_t> sound = noise(static_cast<uint32_t>(k), storage::wavSampleCount);
      std::string bytes;
      const auto header = storage::encodeWavHeader(storage::WavHeader{});
      bytes.append(header.begin(), header.end());
      std::vector<uint8_t> data(storage::wavDataSize);
      storage::encodeSamples(sound, data);
      bytes.append(data.begin(), data.end());
      std::array<uint8_t, storage::creationStampLength> stamp{};
      stamp.fill(' ');
      char remark[33];
      std::snprintf(remark, sizeof remark, "Soak pattern %02d", k);
      std::array<uint8_t, storage::remarkCapacity> text{};
      std::copy_n(remark, 15, text.begin());
      const auto info = storage::encodeInfoChunk(storage::buildPatternInfoChunk(stamp, 15, text));
      bytes.append(info.begin(), info.end());
      char file[32];
      std::snprintf(file, sizeof file, "patterns/patt%03d.wav", k);
      writeFile(directory / file, bytes);
      // The slot: other sound, the pattern's sound ending at soundEndInSlot, other sound to the slot's end.
      const size_t before = static_cast<size_t>(soundEndInSlot) * rate - storage::wavSampleCount;
      const std::vector<int16_t> lead = noise(static_cast<uint32_t>(100 + k), before);
      const std::vector<int16_t> tail =
          noise(static_cast<uint32_t>(200 + k), static_cast<size_t>(slotSeconds - soundEndInSlot) * rate);
      loop.insert(loop.end(), lead.begin(), lead.end());
      loop.insert(loop.end(), sound.begin(), sound.end());
      loop.insert(loop.end(), tail.begin(), tail.end());
    }
    fs::create_directories(input.parent_path());
    platform::writeSoundFile(input.string(), platform::SoundFileType::wavPcm16, rate, 1, loop);
  }
  ~Scene() {
    if (const char* keep = std::getenv("ORVANNE_SOAK_KEEP"); keep != nullptr && keep[0] == '1') {
      std::fprintf(stderr, "kept %s\n", directory.c_str());
      return;
    }
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
};

struct Finished {
  int exitStatus = -1;
  double realSeconds = 0;
  long peakRssKilobytes = 0;
  std::string out, err;
};

// Runs the program in the scene's directory, standard output and error into files there.
struct Child {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point began;
  fs::path directory;

  Child(const Scene& scene, const std::vector<std::string>& arguments) : directory(scene.directory) {
    std::vector<std::string> texts{ORVANNE_BINARY};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (directory / "input" / "out.txt").string(), err = (directory / "input" / "err.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    began = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  Finished wait() const {
    Finished finished;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) finished.exitStatus = WEXITSTATUS(status);
    finished.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    finished.peakRssKilobytes = usage.ru_maxrss;
    finished.out = readFile(directory / "input" / "out.txt");
    finished.err = readFile(directory / "input" / "err.txt");
    return finished;
  }
};

std::string keyScript(const Scene& scene, const std::string& lines) {
  const fs::path path = scene.directory / "input" / "keys.txt";
  writeFile(path, lines);
  return "--keys=" + path.string();
}

int64_t reported(const std::string& err, const std::string& name) {
  const size_t at = err.find("orvanne: " + name + ": ");
  return at == std::string::npos ? -1 : std::stoll(err.substr(at + name.size() + 11));
}

// The clock's reading `seconds` after the soak's start, as the log's cells show it.
struct Reading {
  std::string time;  // "10:02:00", the hours' tens digit blank when 0
  std::string date;  // "20 Nov 2001", the day's tens digit blank when 0
};
Reading clockAt(int64_t seconds) {
  std::tm moment = soakStart;
  moment.tm_sec += static_cast<int>(seconds);
  std::time_t t = timegm(&moment);
  gmtime_r(&t, &moment);
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char time[16], date[16];
  std::snprintf(time, sizeof time, "%2d:%02d:%02d", moment.tm_hour, moment.tm_min, moment.tm_sec);
  std::snprintf(date, sizeof date, "%2d %s %04d", moment.tm_mday, months[moment.tm_mon], moment.tm_year + 1900);
  return {time, date};
}

using e2e::LogRow;
using e2e::logRows;
using e2e::trimmed;

// Text of the comparison screen's status panel, read from a screenshot with the program's own font: `count`
// cells of panel row `row` from `column`, each a character of `alphabet` or '?'. The panel stands in the
// picture's bottom 143 lines, its text row r at screen line 337 + 10r. Also gives the cells' colour.
std::string panelText(const std::string& bmp, int row, int column, int count, const std::string& alphabet,
                      int* colour = nullptr) {
  if (bmp.size() != 153718) return {};
  std::string text;
  for (int cell = 0; cell < count; ++cell) {
    std::array<uint8_t, 10> glyph{};
    for (int y = 0; y < 10; ++y) {
      const size_t line = static_cast<size_t>(337 + 10 * row + y);
      for (int x = 0; x < 8; ++x) {
        const size_t px = static_cast<size_t>(8 * (column + cell) + x);
        const auto pair = static_cast<uint8_t>(bmp[118 + (479 - line) * 320 + px / 2]);
        const int index = px % 2 == 0 ? pair >> 4 : pair & 0x0F;
        if (index != 0) {
          glyph[static_cast<size_t>(y)] = static_cast<uint8_t>(glyph[static_cast<size_t>(y)] | (0x80 >> x));
          if (colour != nullptr) *colour = index;
        }
      }
    }
    char found = '?';
    for (const char c : alphabet) {
      const auto code = static_cast<size_t>(static_cast<uint8_t>(c));
      if (std::equal(glyph.begin(), glyph.end(), screen::ProgramFont.begin() + static_cast<std::ptrdiff_t>(10 * code))) {
        found = c;
      }
    }
    text += found;
  }
  return text;
}

void soak(benchmark::State& state) {
  const int64_t seconds = state.range(0) * 3600;
  for (auto _ : state) {
    Scene scene("soak");
    // A screenshot half a second before the end, for the Now line.
    const Child child(scene, {"--headless", "--clock=virtual", "--start-time=2001-11-20T10:00:00",
                              "--line-in=file:" + scene.input.string() + ",loop", "--max-run=" + std::to_string(seconds),
                              keyScript(scene, std::to_string(seconds - 0.5) + " key F6\n"), "/i", "/c"});
    const Finished run = child.wait();
    std::vector<std::string> faults;
    if (run.exitStatus != 0) faults.push_back("exit status " + std::to_string(run.exitStatus));

    const std::vector<LogRow> rows = logRows(readFile(scene.directory / "listing.lst"));
    std::vector<LogRow> coincidences;
    for (const LogRow& row : rows) {
      if (row.action == "Coincidence") coincidences.push_back(row);
    }
    // Pattern k's sound ends at (k-1) x 2 min + 1 min into each 24-minute loop; the block that holds its end
    // arrives within 1/24 s, so the row shows that second or the next.
    const int64_t expected = (seconds - soundEndInSlot) / slotSeconds + 1;
    int64_t timesAgree = 0, checkFilesFound = 0;
    for (size_t i = 0; i < coincidences.size(); ++i) {
      const LogRow& row = coincidences[i];
      const int64_t end = static_cast<int64_t>(i) * slotSeconds + soundEndInSlot;
      char remark[33];
      std::snprintf(remark, sizeof remark, "Soak pattern %02d", static_cast<int>(i % patternCount) + 1);
      const Reading at = clockAt(end), next = clockAt(end + 1);
      if (row.remark == remark && ((row.time == at.time && row.date == at.date) ||
                                   (row.time == next.time && row.date == next.date))) {
        ++timesAgree;
      } else if (faults.size() < 8) {
        faults.push_back("coincidence " + std::to_string(i) + ": " + row.remark + " at " + row.date + " " + row.time);
      }
      std::string relative = row.checkFile.substr(std::min<size_t>(1, row.checkFile.size()));
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const fs::path check = scene.directory / "checks" / relative;
      std::error_code missing;
      if (row.checkFile.size() == 22 && fs::file_size(check, missing) == storage::wavFileLength) ++checkFilesFound;
    }
    int64_t checkFilesOnDisk = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scene.directory / "checks")) {
      checkFilesOnDisk += entry.is_regular_file();
    }
    if (static_cast<int64_t>(coincidences.size()) != expected) {
      faults.push_back(std::to_string(coincidences.size()) + " coincidences, expected " + std::to_string(expected));
    }
    if (timesAgree != expected || checkFilesFound != expected || checkFilesOnDisk != expected) {
      faults.push_back("rows at the clock's time " + std::to_string(timesAgree) + ", their check files " +
                       std::to_string(checkFilesFound) + ", check files on disk " + std::to_string(checkFilesOnDisk));
    }
    const Reading end = clockAt(seconds);
    if (rows.empty() || rows.back().action != "Finish" || rows.back().time != end.time || rows.back().date != end.date) {
      faults.push_back("no Finish row at " + end.date + " " + end.time);
    }
    const std::string now = panelText(readFile(scene.directory / "orvanne.bmp"), 9, 11, 8, "0123456789: ");
    if (now != clockAt(seconds - 1).time && now != clockAt(seconds - 2).time) {
      faults.push_back("the Now line shows [" + now + "] at " + clockAt(seconds - 1).time);
    }
    const int64_t blocks = reported(run.err, "comparison blocks conditioned");
    const int64_t lost = reported(run.err, "comparison blocks lost (overwritten before the loop took them)");
    if (blocks < 24 * (seconds - 1) || blocks > 24 * seconds || lost != 0) {
      faults.push_back(std::to_string(blocks) + " blocks conditioned, " + std::to_string(lost) + " lost");
    }

    state.counters["coincidences"] = static_cast<double>(coincidences.size());
    state.counters["log_rows_at_clock_time"] = static_cast<double>(timesAgree);
    state.counters["check_files"] = static_cast<double>(checkFilesOnDisk);
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["blocks_lost"] = static_cast<double>(lost);
    state.counters["peak_rss_MiB"] = static_cast<double>(run.peakRssKilobytes) / 1024.0;
    state.counters["machine_s_per_s"] = static_cast<double>(seconds) / run.realSeconds;
    state.SetIterationTime(run.realSeconds);
    if (!faults.empty()) {
      std::string all;
      for (const std::string& fault : faults) all += fault + "; ";
      state.SkipWithError(all.c_str());
      return;
    }
  }
}
BENCHMARK(soak)->Name("Soak")->ArgName("hours")->Arg(1)->Arg(24)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Another process with one busy thread per core, as long as it lives.
struct Load {
  pid_t pid = -1;
  Load() {
    pid = ::fork();
    if (pid == 0) {
      const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
      std::vector<std::thread> spinners;
      for (unsigned i = 0; i < cores; ++i) {
        spinners.emplace_back([i] {
          volatile uint64_t x = i;
          for (;;) x = x * 6364136223846793005u + 1442695040888963407u;
        });
      }
      for (std::thread& spinner : spinners) spinner.join();
      ::_exit(0);
    }
  }
  ~Load() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;
};

void loadCheck(benchmark::State& state) {
  const int64_t seconds = state.range(0) * 60;
  for (auto _ : state) {
    Scene scene("load");
    const Load load;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string keys;
    for (int64_t t = 30; t < seconds; t += 30) keys += std::to_string(t) + " key F6\n";
    const Child child(scene, {"--headless", "--clock=real", "--line-in=file:" + scene.input.string() + ",loop",
                              "--cd=silence", "--mic=silence", "--audio-out=none",
                              "--max-run=" + std::to_string(seconds), keyScript(scene, keys), "/i", "/c"});
    // Each new screenshot is read once it is whole: the figure in white is 100 or more, in light red below.
    std::atomic<bool> done{false};
    int64_t lowest = INT64_MAX, highest = 0, read = 0, belowHundred = 0;
    std::thread reader([&] {
      fs::file_time_type last{};
      while (!done.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::error_code ignored;
        const fs::path shot = scene.directory / "orvanne.bmp";
        const fs::file_time_type stamp = fs::last_write_time(shot, ignored);
        if (ignored || stamp == last || fs::file_size(shot, ignored) != 153718) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string bmp = readFile(shot);
        if (fs::last_write_time(shot, ignored) != stamp) continue;
        last = stamp;
        int colour = 0;
        const std::string figure = trimmed(panelText(bmp, 11, 22, 4, "0123456789 ", &colour));
        if (figure.empty() || figure.find('?') != std::string::npos) continue;
        const int64_t value = std::stoll(figure);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        belowHundred += colour == 12;
        ++read;
      }
    });
    const Finished run = child.wait();
    done = true;
    reader.join();
    const int64_t lost = reported(run.err, "comparison blocks lost (overwritten before the loop took them)");
    const int64_t captureLost = reported(run.err, "capture samples lost");
    state.counters["blocks"] = static_cast<double>(reported(run.err, "comparison blocks conditioned"));
    state.counters["blocks_lost"] = static_cast<double>(lost);
    state.counters["capture_samples_lost"] = static_cast<double>(captureLost);
    state.counters["figure_lowest"] = static_cast<double>(read > 0 ? lowest : 0);
    state.counters["figure_highest"] = static_cast<double>(highest);
    state.counters["figures_read"] = static_cast<double>(read);
    state.counters["cores_loaded"] = static_cast<double>(std::thread::hardware_concurrency());
    state.SetIterationTime(run.realSeconds);
    if (run.exitStatus != 0 || lost != 0 || captureLost != 0 || read == 0 || lowest < 100 || belowHundred != 0) {
      state.SkipWithError(("status " + std::to_string(run.exitStatus) + ", blocks lost " + std::to_string(lost) +
                           ", figure " + std::to_string(read > 0 ? lowest : 0) + ".." + std::to_string(highest) +
                           " in " + std::to_string(read) + " screenshots")
                              .c_str());
      return;
    }
  }
}
BENCHMARK(loadCheck)->Name("LoadCheck")->ArgName("minutes")->Arg(2)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
