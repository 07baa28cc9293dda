#pragma once
// A real Mosquitto broker for one test: on free loopback ports (one plain, one TLS with a certificate from a
// throw-away CA made with openssl), logins from a password file, its store in the test's directory. It can be
// stopped and started again on the same ports mid-test, and it is stopped when the object goes.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "listen/support/background_process.hpp"

namespace listening::testing {

class MosquittoBroker {
 public:
  // Users "listener" (password "door-bell") and "watcher" (password "smoke-alarm").
  explicit MosquittoBroker(const std::filesystem::path& directory);
  ~MosquittoBroker() = default;

  // False when it could not be set up or did not accept connections within a few seconds (log() says why).
  bool start();
  // SIGTERM: the broker keeps its store (a watcher's session and what waits for it) for the next start.
  void stop();

  int port() const { return port_; }
  pid_t pid() const { return broker_ ? broker_->pid() : -1; }
  int tlsPort() const { return tlsPort_; }
  std::string caFile() const { return (directory_ / "ca.crt").string(); }
  std::string passwordFile() const { return (directory_ / "listener.password").string(); }
  std::string log() const { return error_ + (broker_ ? broker_->err() : std::string()); }

 private:
  void choosePorts();
  void writeConfiguration() const;

  std::filesystem::path directory_;
  int port_ = 0;
  int tlsPort_ = 0;
  bool made_ = false;
  bool started_ = false;  // once, and from then on its ports are its own
  std::string error_;
  std::unique_ptr<BackgroundProcess> broker_;
};

// mosquitto_sub (its output a line at a time) as the "watcher", with a session that outlives a broker restart: every message on the topics
// below `filter` as a line "RETAINED|TOPIC|PAYLOAD".
class BrokerWatcher {
 public:
  BrokerWatcher(const MosquittoBroker& broker, const std::filesystem::path& directory, const std::string& filter);
  // The lines so far.
  std::vector<std::string> lines() const;
  // The payloads of the messages on `topic` so far.
  std::vector<std::string> payloads(const std::string& topic) const;
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout, std::size_t count = 1) const {
    return process_->waitForOut(text, timeout, count);
  }
  // Waits for the broker's `count`th acknowledgement of the subscription (one per connection).
  bool subscribed(std::chrono::milliseconds timeout, std::size_t count = 1) const {
    return process_->waitForOut("SUBACK", timeout, count);
  }

 private:
  std::unique_ptr<BackgroundProcess> process_;
};

// The ids of the event payloads (JSON with "id"), in the order they came.
std::vector<uint64_t> eventIds(const std::vector<std::string>& payloads);

}  // namespace listening::testing
