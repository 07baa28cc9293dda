#pragma once
// A program the listener's tests keep running beside them (the listener itself, a broker, a sound server):
// started with its standard output and error in files, looked at while it runs, stopped when the test is done
// with it, and killed when the object goes (also when an assertion ends the test early).

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace listening::testing {

using namespace std::chrono_literals;

class BackgroundProcess {
 public:
  // argv[0] is the program (a path, or a name looked up in PATH). `environment` is laid over the test's.
  BackgroundProcess(std::vector<std::string> argv, const std::filesystem::path& directory,
                    std::vector<std::pair<std::string, std::string>> environment = {}, std::string input = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t pid() const { return pid_; }
  std::string out() const;
  std::string err() const;
  // Waits until standard output (or error) holds `text` `count` times; false after `timeout`.
  bool waitForOut(const std::string& text, std::chrono::milliseconds timeout, std::size_t count = 1) const;
  bool waitForErr(const std::string& text, std::chrono::milliseconds timeout, std::size_t count = 1) const;

  void signal(int number) const;
  // The exit status once it ended by itself within `timeout` (128 + N for signal N); nothing if it did not,
  // and then it is killed.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  bool running();

 private:
  pid_t pid_ = -1;
  std::filesystem::path outPath_;
  std::filesystem::path errPath_;
  std::optional<int> status_;
};

// Counts the occurrences of `text` in `haystack`.
std::size_t occurrences(const std::string& haystack, const std::string& text);

// The processor time (user and system) a running process has used so far, in seconds; 0 when it is gone.
double cpuSeconds(pid_t pid);

// A TCP port on the loopback interface that nothing listens on now.
int freeLoopbackPort();

// Polls `condition` every 20 ms until it holds; false after `timeout`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    ::usleep(20000);
  }
  return true;
}

}  // namespace listening::testing
