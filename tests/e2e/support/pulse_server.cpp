/*
 * Runs a private PulseAudio server as a child process and plays into it or records from it through
 * the command line tools. The server and its clients find each other by one set of environment
 * variables, which name a socket in a temporary runtime directory; configuration, state and log go
 * under the caller's directory. Starting writes the configuration, spawns the server and polls
 * until it answers; playing and recording need that to have succeeded. The child's pid, or -1, is
 * the state that starting and stopping share.
 */
#include "e2e/support/pulse_server.hpp"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

using namespace std::chrono_literals;

constexpr const char* serverProgram = "/usr/bin/pulseaudio";
constexpr const char* pactlProgram = "/usr/bin/pactl";
constexpr const char* paplayProgram = "/usr/bin/paplay";
constexpr const char* parecProgram = "/usr/bin/parec";

// Shared by playing and recording: headerless 16-bit mono at 6144 Hz, so a vector's bytes are the
// stream itself.
const std::vector<std::string> rawFormat = {"--raw", "--format=s16le", "--rate=6144", "--channels=1"};

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// The order of the lines matters: the microphone is a remap of room.monitor, which exists only
// once the sink "room" is loaded, and the defaults name devices made above them. What is played to
// "room" is therefore heard on "roommic" too.
std::string serverScript(const std::filesystem::path& socket, PulseServer::DefaultSource source) {
  std::string script;
  script += "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket.string() + "\n";
  script += "load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers\n";
  script += "load-module module-null-sink sink_name=room sink_properties=device.description=Room\n";
  script += "load-module module-remap-source source_name=roommic master=room.monitor "
            "source_properties=\"device.description='Room Microphone'\"\n";
  script += "set-default-sink speakers\n";
  script += std::string("set-default-source ") +
            (source == PulseServer::DefaultSource::monitor ? "room.monitor" : "roommic") + "\n";
  return script;
}

// Whether a pid of ours is still there, reaping it when it ended.
bool alive(pid_t pid) {
  int status = 0;
  // Zero means the child still runs. Any other answer means it was reaped or is no child of ours,
  // so the caller must forget the pid afterwards.
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

}  // namespace

PulseServer::PulseServer(const std::filesystem::path& directory, DefaultSource source)
    : directory_(directory / "pulse"), source_(source) {
  std::string name = "/tmp/orvanne-pulse-XXXXXX";
  // mkdtemp replaces the X's in place. On failure the path stays empty, which start() reports and
  // the destructor skips. The short name also keeps the socket's path within the small limit of a
  // Unix socket address.
  if (::mkdtemp(name.data()) != nullptr) runtime_ = name;
}

PulseServer::~PulseServer() {
  // The server has to end before the directory holding its socket is removed; the error code keeps
  // the removal from throwing out of a destructor.
  stop();
  std::error_code ignored;
  if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ignored);
}

bool PulseServer::available() {
  for (const char* program : {serverProgram, pactlProgram, paplayProgram, parecProgram}) {
    if (::access(program, X_OK) != 0) return false;
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> PulseServer::clientEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtime_.string()},
          {"PULSE_RUNTIME_PATH", (runtime_ / "pulse").string()},
          {"PULSE_SERVER", "unix:" + (runtime_ / "native").string()},
          {"PULSE_CLIENTCONFIG", (directory_ / "client.conf").string()},
          {"PULSE_STATE_PATH", (directory_ / "state").string()},
          {"PULSE_COOKIE", (directory_ / "cookie").string()},
          {"SDL_AUDIODRIVER", "pulseaudio"}};
}

void PulseServer::useInThisProcess() const {
  // Overwrites existing values, and nothing here restores them when the server stops.
  for (const auto& [name, value] : clientEnvironment()) ::setenv(name.c_str(), value.c_str(), 1);
}

bool PulseServer::start() {
  if (running()) return true;
  error_.clear();
  if (runtime_.empty()) {
    error_ = "no runtime directory for the sound server";
    return false;
  }
  for (const char* sub : {"state", "home"}) std::filesystem::create_directories(directory_ / sub);
  std::filesystem::create_directories(runtime_ / "pulse");
  writeText(directory_ / "client.conf", "autospawn = no\n");
  writeText(directory_ / "server.pa", serverScript(runtime_ / "native", source_));

  // Without daemonizing, the server stays our direct child, so the spawned pid is the one to poll
  // and signal. "-n" leaves out the default script, and the idle time of -1 keeps the server up
  // between clients.
  std::vector<std::string> arguments = {serverProgram,
                                        "--daemonize=no",
                                        "--system=no",
                                        "-n",
                                        "-F",
                                        (directory_ / "server.pa").string(),
                                        "--exit-idle-time=-1",
                                        "--use-pid-file=no",
                                        "--disable-shm=yes",
                                        "--log-target=file:" + (directory_ / "server.log").string()};
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.push_back("HOME=" + (directory_ / "home").string());
  for (const auto& [name, value] : clientEnvironment()) environment.push_back(name + "=" + value);
  // These arrays point into the strings above, which must neither change nor go away before the
  // spawn.
  std::vector<char*> argv, envp;
  for (std::string& text : arguments) argv.push_back(text.data());
  argv.push_back(nullptr);
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  if (::posix_spawn(&pid_, serverProgram, nullptr, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
    error_ = std::string("cannot start ") + serverProgram + ": " + std::strerror(errno);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!alive(pid_)) {
      // The check has already reaped the child, so its pid must not be signalled later.
      pid_ = -1;
      error_ = "the sound server ended at its start; see " + (directory_ / "server.log").string();
      return false;
    }
    // The socket file can appear before the server answers, so a request must succeed too. One
    // request may take up to 20 s, and the deadline is looked at only between attempts.
    if (std::filesystem::exists(runtime_ / "native") && pactl({"info"}).exitStatus == 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  error_ = "the sound server did not answer within 10 s";
  stop();
  return false;
}

void PulseServer::stop() {
  if (!running()) return;
  ::kill(pid_, SIGTERM);
  // Five seconds to end on SIGTERM, then SIGKILL and a blocking wait, so no zombie is left.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (alive(pid_)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid_ = -1;
  std::error_code ignored;
  // A socket left behind would pass the existence test of the next start() before the new server
  // had made its own.
  std::filesystem::remove(runtime_ / "native", ignored);
}

ChildRun PulseServer::pactl(const std::vector<std::string>& arguments) const {
  ChildOptions options;
  options.arguments = arguments;
  options.environment = clientEnvironment();
  options.timeout = 20s;
  return runChild(pactlProgram, options);
}

bool PulseServer::play(const std::string& sink, const std::vector<int16_t>& samples) const {
  const std::filesystem::path file = directory_ / ("play-" + sink + ".raw");
  {
    // The inner scope closes the file, so all samples are written out before paplay opens it.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  }
  ChildOptions options;
  options.arguments = rawFormat;
  options.arguments.insert(options.arguments.end(), {"--device=" + sink, file.string()});
  options.environment = clientEnvironment();
  // Playing takes as long as the sound, and all of it counts against this limit: 122880 samples
  // alone fill 20 s.
  options.timeout = 20s;
  const ChildRun run = runChild(paplayProgram, options);
  return run.exitStatus == 0;
}

std::vector<int16_t> PulseServer::record(const std::string& source, double seconds) const {
  ChildOptions options;
  options.arguments = rawFormat;
  options.arguments.push_back("--device=" + source);
  options.environment = clientEnvironment();
  // parec records until it is stopped: the time limit is the length.
  options.timeout = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  // The exit status is not looked at, since being stopped by the time limit is the normal end
  // here. The limit also covers parec's start, so 1.5 s may yield fewer than 9216 samples.
  const ChildRun run = runChild(parecProgram, options);
  // Halving drops an odd last byte, as when the stop cuts a sample in two: 5 bytes give 2 samples.
  std::vector<int16_t> samples(run.out.size() / 2);
  std::memcpy(samples.data(), run.out.data(), samples.size() * 2);
  return samples;
}

}  // namespace e2e
