// The listener as a service: a pattern recorded into the watched directory is picked up, SIGHUP reloads the
// config (and a broken one leaves the settings as they were) while the audio goes on; systemd's notification
// protocol (ready, watchdog, reloading, stopping) on a socket of the test's own; the unit file as systemd reads it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "listen/exit_status.hpp"
#include "listen/listen_scene.hpp"

namespace listening {
namespace {

using testing::eventLines;
using testing::readFile;
using testing::ListenScene;
using namespace std::chrono_literals;

TEST(ListenService, ANewPatternIsPickedUpAndSighupReloadsTheConfig) {
  ListenScene scene;
  const std::string smoke = scene.patterns() + "/patt007.wav";
  std::filesystem::rename(smoke, scene.file("patt007.wav"));
  const std::string input = scene.recording("loop.wav", 100, {{7, 80}});
  const std::string config = scene.file("listen.toml");
  std::ofstream(config) << "merge-gap = 1\n";
  auto run = scene.start({"--config=" + config, "--input=file:" + input + ",loop"});
  ASSERT_TRUE(run->waitForErr("listening to file:", 10s)) << run->err();
  // One turn of the loop without pattern 7: nothing.
  std::this_thread::sleep_for(4500ms);
  EXPECT_TRUE(eventLines(run->out()).empty()) << run->out();

  // Recorded into the directory (here: moved in, as a manager's save is closed): picked up at once.
  std::filesystem::rename(scene.file("patt007.wav"), smoke);
  ASSERT_TRUE(run->waitForErr("reloaded after a change in " + scene.patterns() + ": listening for 2 patterns", 5s))
      << run->err();
  ASSERT_TRUE(run->waitForOut("\"pattern\":7", 10s)) << run->err();

  // A broken config on SIGHUP: said, and nothing changes.
  std::ofstream(config) << "merge-gap = [\n";
  run->signal(SIGHUP);
  ASSERT_TRUE(run->waitForErr("the settings stay as they were", 5s)) << run->err();
  // A good one: the next events have the new threshold.
  std::ofstream(config) << "merge-gap = 1\n[pattern.7]\nthreshold = 24\n";
  run->signal(SIGHUP);
  ASSERT_TRUE(run->waitForErr("reloaded after SIGHUP", 5s)) << run->err();
  ASSERT_TRUE(run->waitForOut("\"threshold\":24.0", 10s)) << run->err();
  run->signal(SIGTERM);
  EXPECT_EQ(run->wait(10s), stoppedStatus) << run->err();
  const std::vector<std::string> lines = eventLines(run->out());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(nlohmann::json::parse(lines[i])["id"], i + 1);
}

// A directory with a short name, for sockets (their paths are limited to 107 bytes), removed when it goes.
class ShortDirectory {
 public:
  ShortDirectory() {
    char name[] = "/tmp/orvanne-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~ShortDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A datagram socket standing in for systemd's.
class NotifySocket {
 public:
  explicit NotifySocket(const std::string& path) : path_(path), fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval timeout{0, 100000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    reader_ = std::thread([this] {
      char buffer[512];
      while (!done_) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) continue;
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.emplace_back(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~NotifySocket() {
    done_ = true;
    reader_.join();
    ::close(fd_);
  }
  std::vector<std::string> messages() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  std::size_t count(const std::string& message) {
    const std::vector<std::string> all = messages();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), message));
  }

 private:
  std::string path_;
  int fd_;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::vector<std::string> messages_;
  std::thread reader_;
};

TEST(ListenService, ToldSystemdWhenReadyReloadingAndStoppingWithTheWatchdogBeating) {
  ListenScene scene;
  const ShortDirectory directory;
  NotifySocket socket(directory.file("notify"));
  const std::string input = scene.recording("quiet.wav", 50, {});
  auto run = scene.start({"--input=file:" + input + ",loop"},
                         {{"NOTIFY_SOCKET", directory.file("notify")}, {"WATCHDOG_USEC", "200000"}});
  ASSERT_TRUE(testing::eventually([&] { return socket.count("READY=1\nSTATUS=listening for 2 patterns") == 1; }, 10s))
      << run->err();
  ASSERT_TRUE(testing::eventually([&] { return socket.count("WATCHDOG=1") >= 10; }, 5s));
  run->signal(SIGHUP);
  ASSERT_TRUE(testing::eventually([&] { return socket.count("RELOADING=1") == 1; }, 5s));
  ASSERT_TRUE(testing::eventually([&] { return socket.count("READY=1\nSTATUS=listening for 2 patterns") == 2; }, 5s));
  run->signal(SIGTERM);
  EXPECT_EQ(run->wait(10s), stoppedStatus) << run->err();
  EXPECT_EQ(socket.messages().back(), "STOPPING=1");
}

TEST(ListenService, TheUnitIsOneSystemdTakesAndKnowsTheStatusesNotToRestartOn) {
  std::string unit = readFile(ORVANNE_LISTEN_UNIT);
  ASSERT_NE(unit.find("Type=notify"), std::string::npos);
  EXPECT_NE(unit.find("RestartPreventExitStatus=" + std::to_string(usageStatus) + " " +
                      std::to_string(noPatternsStatus) + " " + std::to_string(refusedStatus) + " " +
                      std::to_string(configStatus) + "\n"),
            std::string::npos);
  // Checked as systemd reads it, with the program of this build in place of the installed one it looks for.
  const std::string installed = "ExecStart=orvanne-listen ";
  ASSERT_NE(unit.find(installed), std::string::npos);
  unit.replace(unit.find(installed), installed.size(), std::string("ExecStart=") + ORVANNE_LISTEN_PROGRAM + " ");
  ListenScene scene;
  std::ofstream(scene.file("orvanne-listen.service")) << unit;
  // A runtime directory of its own, so that the user manager's sockets there have names short enough.
  const ShortDirectory run;
  testing::BackgroundProcess verify({"systemd-analyze", "verify", "--user", "--man=no", scene.file("orvanne-listen.service")},
                                    scene.path(), {{"XDG_RUNTIME_DIR", run.path()}});
  EXPECT_EQ(verify.wait(30s), 0) << verify.err();
  EXPECT_EQ(verify.err() + verify.out(), "");
}

}  // namespace
}  // namespace listening
