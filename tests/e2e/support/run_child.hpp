#pragma once
// Runs a program as a child process, as a shell would, and captures what it leaves: standard output,
// standard error and how it ended. Standard input is /dev/null unless a terminal is asked for, so a child
// started from a developer's shell never takes over that terminal.
//
//   e2e::ChildOptions options;
//   options.arguments = {"--headless", "--clock=virtual", "--keys=keys.txt", "/i"};
//   options.workingDirectory = scratch;
//   const e2e::ChildRun run = e2e::runChild(programPath, options);
//   EXPECT_EQ(run.exitStatus, 0) << run.err;

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct ChildOptions {
  std::vector<std::string> arguments;  // argv[1..]; argv[0] is the program's path
  std::filesystem::path workingDirectory;  // empty: the test's own
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of the test's environment
  // The child is killed (SIGKILL) when it runs longer; timedOut tells.
  std::chrono::milliseconds timeout{20000};

  // A signal sent once standard error (or standard output) holds `signalWhen`, e.g. a line the child
  // writes when it is ready; with an empty text it is sent at once.
  std::optional<int> signal;
  std::string signalWhen;
  // Signals blocked in the child's mask when it starts, as a launcher may leave them: one sent meanwhile
  // waits until the child unblocks it.
  std::vector<int> blockedSignals;

  // Standard input (and the controlling terminal) a pseudo-terminal instead of /dev/null: the child becomes a
  // session leader in the terminal's foreground. `terminalInput` is written to it once `terminalWhen` shows
  // up in standard error or output (at once for an empty text).
  bool terminal = false;
  std::string terminalInput;
  std::string terminalWhen;
};

struct ChildRun {
  bool started = false;      // false: the program could not be run at all (see `err`)
  std::optional<int> exitStatus;  // set when the child exited
  std::optional<int> signal;      // set when a signal ended it
  bool timedOut = false;
  std::string out;
  std::string err;
  // With `terminal`: whether the terminal was back in canonical mode with echo when the child ended.
  std::optional<bool> terminalRestored;
};

ChildRun runChild(const std::filesystem::path& program, const ChildOptions& options);

// The lines of a run's standard error that do not begin with the program's name ("orvanne: ").
std::vector<std::string> bareLines(const std::string& err);

// A fresh directory under the system's temporary directory, removed with its contents when it goes.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& label = "e2e");
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }
  // Writes `content` into the file `name` (directories made as needed) and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace e2e
