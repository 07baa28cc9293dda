// What orvanne-listen costs, by hand, on the real clock: twelve patterns, capture from a private PulseAudio
// server's monitor (a sound played into its null sink with paplay every few seconds), events to a private
// Mosquitto broker. It prints the listener's share of one core and its resident size over the run, the latency
// from the end of each sound to its MQTT message (median and worst) and the samples the listener lost, with the
// other cores idle or, with --load, each of them kept busy by a spinning process (at the lowest priority, so that
// the machine's other users are not starved; the listener runs at the normal one).
//
//   listen_costs [--minutes=10] [--detector=slope|spectral] [--load]

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/program_files.hpp"
#include "e2e/support/pulse_server.hpp"
#include "listen/support/background_process.hpp"
#include "listen/support/mosquitto_broker.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using listening::testing::BackgroundProcess;
using listening::testing::cpuSeconds;
using Clock = std::chrono::system_clock;

double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

long statusKilobytes(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 10;
  std::string detectorName = "slope";
  bool load = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--minutes=", 0) == 0) minutes = std::stod(a.substr(10));
    if (a.rfind("--detector=", 0) == 0) detectorName = a.substr(11);
    if (a == "--load") load = true;
  }
  char name[] = "/tmp/orvanne-listen-costs-XXXXXX";
  const fs::path directory = ::mkdtemp(name);
  fs::create_directories(directory / "patterns");
  std::vector<std::vector<int16_t>> sounds;
  for (uint32_t n = 1; n <= 12; ++n) {
    sounds.push_back(e2e::noise(100 + n, 3.0));
    std::ofstream(directory / "patterns" / ("patt" + std::string(n < 10 ? "00" : "0") + std::to_string(n) + ".wav"),
                  std::ios::binary)
        << e2e::patternFile(sounds.back(), "Sound " + std::to_string(n));
  }
  e2e::PulseServer server(directory, e2e::PulseServer::DefaultSource::monitor);
  listening::testing::MosquittoBroker broker(directory);
  if (!server.start() || !broker.start()) {
    std::fprintf(stderr, "listen_costs: %s%s\n", server.error().c_str(), broker.log().c_str());
    return 1;
  }
  BackgroundProcess watcher({"stdbuf", "-oL", "mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()),
                             "-u", "watcher", "-P", "smoke-alarm", "-t", "costs/pattern/+/event", "-F", "%U|%t"},
                            directory);
  std::vector<std::pair<std::string, std::string>> environment = server.clientEnvironment();
  environment.emplace_back("ORVANNE_MQTT_PASSWORD", "door-bell");
  BackgroundProcess listener({ORVANNE_LISTEN_BINARY, "--patterns=" + (directory / "patterns").string(),
                              "--journal=" + (directory / "journal.jsonl").string(), "--input=default",
                              "--detector=" + detectorName, "--merge-gap=1",
                              "--mqtt=mqtt://listener@127.0.0.1:" + std::to_string(broker.port()) + "/costs"},
                             directory, environment);
  if (!listener.waitForErr("MQTT: connected", 20s)) {
    std::fprintf(stderr, "listen_costs: the listener did not start: %s\n", listener.err().c_str());
    return 1;
  }
  std::vector<pid_t> spinners;
  if (load) {
    for (unsigned c = 1; c < std::thread::hardware_concurrency(); ++c) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::setpriority(PRIO_PROCESS, 0, 19);
        volatile uint64_t spins = 0;
        for (;;) spins = spins + 1;
      }
      spinners.push_back(child);
    }
  }
  std::this_thread::sleep_for(5s);  // past the start: SDL, the server's first buffers
  const double cpuStart = cpuSeconds(listener.pid());
  const double start = now();
  std::vector<double> latencies;
  std::size_t played = 0;
  while (now() - start < minutes * 60) {
    // Quiet before, the sound, a little quiet after; paplay returns once the sink has played it all.
    const std::size_t k = played % sounds.size();
    std::vector<int16_t> samples(1536, 0);
    samples.insert(samples.end(), sounds[k].begin(), sounds[k].end());
    samples.insert(samples.end(), 1536, 0);
    // The sound ends 3.25 s after paplay is started, or a little later (paplay takes a moment to start
    // playing): the latency measured from here is, if anything, too long.
    const double soundEnd = now() + static_cast<double>(1536 + sounds[k].size()) / 6144;
    if (!server.play("room", samples)) break;
    ++played;
    const std::string topic = "costs/pattern/" + std::string(k + 1 < 10 ? "00" : "0") + std::to_string(k + 1) + "/event";
    if (detectorName == "slope" && watcher.waitForOut(topic, 5s, (played + sounds.size() - 1) / sounds.size())) {
      std::istringstream lines(watcher.out());
      std::string line, last;
      while (std::getline(lines, line)) {
        if (line.find(topic) != std::string::npos) last = line;
      }
      latencies.push_back(std::stod(last.substr(0, last.find('|'))) - soundEnd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
  }
  const double elapsed = now() - start;
  const double cpu = cpuSeconds(listener.pid()) - cpuStart;
  const long hwm = statusKilobytes(listener.pid(), "VmHWM");
  const long rss = statusKilobytes(listener.pid(), "VmRSS");
  for (const pid_t s : spinners) ::kill(s, SIGKILL);
  for (const pid_t s : spinners) ::waitpid(s, nullptr, 0);
  listener.signal(SIGTERM);
  listener.wait(10s);
  std::sort(latencies.begin(), latencies.end());
  std::string lost = "?";
  const std::string err = listener.err();
  const std::size_t at = err.rfind("s of sound; ");
  if (at != std::string::npos) lost = err.substr(at + 12, err.find(" samples lost", at) - at - 12);
  std::printf("detector %s, 12 patterns, %.1f min on the real clock%s\n", detectorName.c_str(), elapsed / 60,
              load ? ", every other core busy" : "");
  std::printf("cpu: %.2f %% of one core (%.2f s in %.0f s)\n", 100 * cpu / elapsed, cpu, elapsed);
  std::printf("resident: %.1f MiB now, %.1f MiB at most\n", rss / 1024.0, hwm / 1024.0);
  std::printf("sounds played: %zu, events on MQTT: %zu\n", played, latencies.size());
  if (!latencies.empty()) {
    std::printf("latency from the end of the sound to its MQTT message: median %.0f ms, worst %.0f ms\n",
                1000 * latencies[latencies.size() / 2], 1000 * latencies.back());
  }
  std::printf("samples lost: %s\n", lost.c_str());
  // When they were lost: the listener says so every ten seconds of sound while the count grows.
  std::istringstream notices(err);
  std::string notice;
  while (std::getline(notices, notice)) {
    if (notice.find("samples lost so far") != std::string::npos) std::printf("  %s\n", notice.c_str());
  }
  std::error_code ignored;
  fs::remove_all(directory, ignored);
  return 0;
}
