/*
 * Runs a program once for each accepted event. submit builds the command's environment and puts a
 * job on the work queue; run, as that job, makes two pipes, spawns the program, writes the JSON
 * line to its input, gathers its standard error, reaps it and reports the outcome in one notice.
 * mutex_ guards only saidFull_, since each run keeps its pipes, child and text to itself.
 */
#include "listen/exec_hook.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

extern char** environ;

namespace listening {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t waitingLimit = 100;
constexpr std::size_t keptErrorBytes = 4096;

// A stream's default precision gives at most six significant digits: 0.87654321 becomes 0.876543.
std::string number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Reads what the command writes on standard error until it closes it or the time is up; true when closed.
bool collectErrors(int fd, Clock::time_point until, std::string& text) {
  char buffer[1024];
  for (;;) {
    // Worked out anew on each turn, so output that trickles in cannot stretch the deadline; a rest
    // under one millisecond counts as none.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // Nothing came in time or a signal interrupted the wait: the check above decides whether to go
    // on.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    // Past keptErrorBytes the output is still read but thrown away, so a talkative command does
    // not block on a full pipe. With 4000 bytes kept and 1024 read, 96 are added; with 4096 kept,
    // none.
    text.append(buffer, static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(n), keptErrorBytes - std::min(keptErrorBytes, text.size()))));
  }
}

}  // namespace

std::vector<std::string> eventEnvironment(const ListenEvent& event, const std::string& json) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    // The second prefix has no equals sign, so it drops an inherited ORVANNE_EVENT_ID as well as
    // ORVANNE_EVENT.
    if (entry.rfind("ORVANNE_MQTT_PASSWORD=", 0) == 0 || entry.rfind("ORVANNE_EVENT", 0) == 0) continue;
    environment.push_back(entry);
  }
  const detector::DetectionEvent& d = event.detection;
  environment.push_back("ORVANNE_EVENT_ID=" + std::to_string(event.id));
  environment.push_back("ORVANNE_PATTERN=" + std::to_string(d.pattern));
  environment.push_back("ORVANNE_REMARK=" + event.remark);
  environment.push_back("ORVANNE_DETECTOR=" + d.detector);
  environment.push_back("ORVANNE_SCORE=" + number(d.peakScore));
  environment.push_back("ORVANNE_THRESHOLD=" + number(d.threshold));
  environment.push_back("ORVANNE_START=" + isoLocalTime(event.start));
  environment.push_back("ORVANNE_PEAK=" + isoLocalTime(event.peak));
  environment.push_back("ORVANNE_END=" + isoLocalTime(event.end));
  environment.push_back("ORVANNE_CLIP=" + event.clip);
  environment.push_back("ORVANNE_EVENT=" + json);
  return environment;
}

ExecHook::ExecHook(std::string program, std::chrono::milliseconds timeout, unsigned concurrency,
                   std::function<void(const std::string&)> notice)
    : program_(std::move(program)), timeout_(timeout), notice_(std::move(notice)), queue_(concurrency, waitingLimit) {}

void ExecHook::submit(const ListenEvent& event, const std::string& json) {
  const uint64_t id = event.id;
  // The job owns copies of the environment and the line, because the caller's event may be gone
  // before a command gets its turn.
  const bool taken = queue_.submit([this, environment = eventEnvironment(event, json), json, id] { run(environment, json, id); });
  const std::lock_guard<std::mutex> lock(mutex_);
  // One notice for each run of refusals: if events 201 and 202 are refused, only 201 is named;
  // once 203 is taken, the next refusal is told again.
  if (!taken && !saidFull_) notice_("exec: " + std::to_string(waitingLimit) + " events wait for a command already; event " + std::to_string(id) + " and further ones are passed over");
  saidFull_ = !taken;
}

void ExecHook::run(const std::vector<std::string>& environment, const std::string& json, uint64_t id) {
  const std::string label = "exec: " + program_ + " for event " + std::to_string(id);
  int input[2];
  int errors[2];
  // Close-on-exec keeps these ends out of other commands started meanwhile; a stray copy of
  // input[1] would keep this command from seeing the end of its input. The copies dup2 makes at 0
  // and 2 do not carry the flag.
  if (::pipe2(input, O_CLOEXEC) != 0) return notice_(label + ": no pipe: " + std::strerror(errno));
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return notice_(label + ": no pipe: " + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that a timeout stops whatever the command started too; default signal handling.
  posix_spawnattr_setpgroup(&attributes, 0);
  // A signal ignored here would stay ignored in the command, and the listener ignores SIGPIPE; the
  // full set gives the command the defaults back.
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // The signal mask is inherited too, so the command starts with nothing blocked.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // The attributes set above take effect only through these flags.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> argvText{program_};
  // The program gets its own name and no arguments. argv and envp point into argvText and envText,
  // which must stay unchanged until the spawn.
  std::vector<char*> argv{argvText[0].data(), nullptr};
  std::vector<std::string> envText = environment;
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program_.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input[0]);
  ::close(errors[1]);
  // posix_spawnp returns the error number itself, so the message is made from spawned and not from
  // errno.
  if (spawned != 0) {
    ::close(input[1]);
    ::close(errors[0]);
    return notice_(label + ": cannot be run: " + std::strerror(spawned));
  }
  const Clock::time_point started = Clock::now();
  // One line, far below a pipe's buffer: the write does not wait for the command to read it.
  const std::string line = json + "\n";
  // A command may exit without reading its input, so a failed write is no error here;
  // installSignals has SIGPIPE ignored, which would otherwise end the listener.
  [[maybe_unused]] const ssize_t written = ::write(input[1], line.data(), line.size());
  ::close(input[1]);

  std::string errorText;
  // The end of the output can be seen only because the parent has closed its own errors[1]; with
  // that open, the read would never report it.
  const bool closed = collectErrors(errors[0], started + timeout_, errorText);
  int status = 0;
  bool ended = closed && ::waitpid(child, &status, 0) == child;
  // A command that closed its standard error early may still run: it too gets its time, no more.
  while (!ended && Clock::now() < started + timeout_) {
    ended = ::waitpid(child, &status, WNOHANG) == child;
    if (!ended) ::usleep(20000);
  }
  bool stopped = false;
  if (!ended) {
    // Decides the report below: a command that answers SIGTERM with an exit status of its own is
    // still told as stopped.
    stopped = true;
    ::kill(-child, SIGTERM);
    // The command gets up to a second to clean up; the loop reaps it as soon as it ends, and
    // SIGKILL follows only if it has not.
    const Clock::time_point grace = Clock::now() + std::chrono::seconds(1);
    while (!(ended = ::waitpid(child, &status, WNOHANG) == child) && Clock::now() < grace) ::usleep(20000);
    if (!ended) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
  }
  ::close(errors[0]);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::ostringstream said;
  // With std::fixed this means two decimals: a timeout of 30 s is shown as 30.00 s.
  said.precision(2);
  said << std::fixed;
  if (stopped) {
    said << label << ": still running after " << std::chrono::duration<double>(timeout_).count() << " s; stopped";
  } else if (WIFEXITED(status)) {
    said << label << ": exit status " << WEXITSTATUS(status) << " after " << seconds << " s";
  } else {
    said << label << ": ended by signal " << WTERMSIG(status) << " after " << seconds << " s";
  }
  while (!errorText.empty() && errorText.back() == '\n') errorText.pop_back();
  if (!errorText.empty()) said << "; its standard error: " << errorText;
  notice_(said.str());
}

}  // namespace listening
