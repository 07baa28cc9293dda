// What the window costs the capture on a crowded core, by hand: the program in comparison mode on the real clock,
// Line-In from a private PulseAudio server's default source, held to one core (taskset) that two spinning
// processes share with it, alternately in a window on a private Xvfb and headless. It prints the capture
// samples lost and the program's processor time in each run and, for each kind, the runs' losses from lowest to
// highest and their total.
//
//   window_capture_bench [--runs=5] [--seconds=20] [--core=N] [--spinners=2] [--others=0] [--servers-too]
//                        [--only=window|headless]
//
// The spinners run at the normal priority, like the program: this is the worst a shared machine does to it.
// `--others` more spin on that core in sessions of their own, as other users' work does.
// With --servers-too the sound server and the X server are held to that core as well, as on a machine whose
// every core is that busy.

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/support/program_files.hpp"
#include "e2e/support/pulse_server.hpp"
#include "e2e/support/run_child.hpp"
#include "e2e/support/x_server.hpp"

namespace {

// Line-In's loss as the program states it at the end: "Line-In: N capture samples were lost (...)", or none
// stated when "capture samples lost: 0"; -1 when the run said neither.
long lineInLoss(const std::string& err) {
  const std::string lost = "orvanne: Line-In: ";
  const size_t at = err.find(lost);
  if (at != std::string::npos) return std::stol(err.substr(at + lost.size()));
  return err.find("orvanne: capture samples lost: 0") != std::string::npos ? 0 : -1;
}

// `count` processes spinning on `core`; `ownSessions`: each in a session of its own, as other users' work is,
// which the scheduler's autogroups weigh as a whole against the program's session.
std::vector<pid_t> spin(int core, int count, bool ownSessions) {
  std::vector<pid_t> spinners;
  for (int i = 0; i < count; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (ownSessions) ::setsid();
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(core, &set);
      ::sched_setaffinity(0, sizeof set, &set);
      // A read of a volatile is a side effect, so the loop stays a loop.
      const volatile int spinning = 1;
      while (spinning != 0) {
      }
    }
    spinners.push_back(child);
  }
  return spinners;
}

void holdToCore(pid_t pid, int core) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  // Every thread of the process (a sound server has several).
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    ::sched_setaffinity(static_cast<pid_t>(std::stoi(task.path().filename().string())), sizeof set, &set);
  }
}

double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int seconds = 20;
  int core = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)) - 1;
  int spinnerCount = 2;
  bool serversToo = false;
  int others = 0;
  std::vector<bool> kinds = {true, false};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--runs=", 0) == 0) runs = std::stoi(a.substr(7));
    if (a.rfind("--seconds=", 0) == 0) seconds = std::stoi(a.substr(10));
    if (a.rfind("--core=", 0) == 0) core = std::stoi(a.substr(7));
    if (a.rfind("--spinners=", 0) == 0) spinnerCount = std::stoi(a.substr(11));
    if (a == "--servers-too") serversToo = true;
    if (a.rfind("--others=", 0) == 0) others = std::stoi(a.substr(9));
    if (a == "--only=window") kinds = {true};
    if (a == "--only=headless") kinds = {false};
  }
  e2e::ScratchDirectory scratch("orvanne-window-capture");
  scratch.write("patterns/patt001.wav", e2e::patternFile(e2e::noise(1, 3.0), "Door bell"));
  e2e::PulseServer server(scratch.path());
  if (!server.start()) {
    std::fprintf(stderr, "PulseAudio: %s\n", server.error().c_str());
    return 1;
  }
  e2e::XServer x;
  if (!x.running()) {
    std::fprintf(stderr, "Xvfb: %s\n", x.error().c_str());
    return 1;
  }
  if (serversToo) {
    holdToCore(server.pid(), core);
    holdToCore(x.pid(), core);
  }
  std::printf("core %d shared with %d spinners, %d of other sessions%s, %d s runs\n", core, spinnerCount, others,
              serversToo ? " and the servers" : "", seconds);
  std::vector<long> losses[2];
  for (int run = 0; run < runs; ++run) {
    for (const bool window : kinds) {
      e2e::ChildOptions options;
      // time(1) states the program's processor time (all its threads) last on standard error.
      options.arguments = {"-c", std::to_string(core), "/usr/bin/time", "-f", "cpu %U %S", ORVANNE_BINARY, "--clock=real", "--line-in=default",
                           "--cd=silence", "--mic=silence", "--audio-out=none", "--scale=1",
                           "--max-run=" + std::to_string(seconds), "/i"};
      if (!window) options.arguments.insert(options.arguments.begin() + 6, "--headless");
      options.environment = server.clientEnvironment();
      options.environment.emplace_back("DISPLAY", window ? x.display() : "");
      options.environment.emplace_back("WAYLAND_DISPLAY", "");
      options.workingDirectory = scratch.path();
      options.timeout = std::chrono::seconds(seconds + 40);
      std::vector<pid_t> spinners = spin(core, spinnerCount, false);
      for (const pid_t other : spin(core, others, true)) spinners.push_back(other);
      const double load = loadAverage();
      const e2e::ChildRun result = e2e::runChild("/usr/bin/taskset", options);
      for (const pid_t s : spinners) {
        ::kill(s, SIGKILL);
        ::waitpid(s, nullptr, 0);
      }
      const long lost = lineInLoss(result.err);
      double user = 0;
      double system = 0;
      if (const size_t at = result.err.rfind("cpu "); at != std::string::npos) {
        std::sscanf(result.err.c_str() + at, "cpu %lf %lf", &user, &system);
      }
      std::printf("run %d %-8s load %5.1f  lost %6ld  processor %5.1f %% of the run\n", run + 1,
                  window ? "window" : "headless", load, lost, 100.0 * (user + system) / seconds);
      if (lost < 0) std::fprintf(stderr, "%s\n", result.err.c_str());
      std::fflush(stdout);
      losses[window ? 0 : 1].push_back(lost);
    }
  }
  for (const bool window : {true, false}) {
    std::vector<long>& list = losses[window ? 0 : 1];
    std::sort(list.begin(), list.end());
    long total = 0;
    std::printf("%-8s:", window ? "window" : "headless");
    for (const long l : list) {
      std::printf(" %ld", l);
      total += l;
    }
    std::printf("  (total %ld)\n", total);
  }
  return 0;
}
