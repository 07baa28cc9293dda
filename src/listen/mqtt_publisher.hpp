#pragma once
// The listener on an MQTT broker, through libmosquitto on a thread of its own:
//   PREFIX/status                      "online" (retained) while connected, "offline" as the last will and at a stop
//   PREFIX/pattern/NNN/event           each event's JSON, QoS 1, one at a time in the journal's order
//   PREFIX/pattern/NNN/level           with mqtt-levels: {"score":..,"threshold":..} every few seconds, QoS 0
//   DISCOVERY/event/NODE/patternNNN/config   Home Assistant's discovery config of each pattern (retained)
// An event counts as delivered when the broker acknowledged it; the journal marks it so, and a restart of either
// side sends only what was not. Each connection is a fresh client, so the events it sends are exactly those
// the journal still holds; a connection lost before the acknowledgement sends that event again on the next one
// (the event's id lets a consumer see the rare repetition that QoS 1 allows). The broker's absence is waited
// out, trying again after 1 s, 2 s, 4 s, ... up to a minute; a broker that refuses the login stops the listener.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "listen/journal.hpp"
#include "listen/mqtt_target.hpp"

namespace listening {

struct PublishedPattern {
  uint8_t number = 0;
  std::string remark;
  double threshold = 0.0;
};

struct PatternLevel {
  uint8_t number = 0;
  double score = 0.0;
  double threshold = 0.0;
};

class MqttPublisher {
 public:
  MqttPublisher(MqttTarget target, std::string discoveryPrefix, bool discovery, Journal& journal,
                std::function<void(const std::string&)> notice);
  ~MqttPublisher();
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  // The patterns whose discovery configs are published (again after a reload; those gone are withdrawn).
  void setPatterns(std::vector<PublishedPattern> patterns);
  // The journal holds a new event.
  void wake();
  // The latest levels; sent when connected, dropped when not.
  void publishLevels(std::vector<PatternLevel> levels);
  // True once the broker refused the login: the listener stops with status 77.
  bool refused() const { return refused_.load(); }
  // Sends what the journal still holds for up to `patience`, then "offline", and disconnects.
  void finish(std::chrono::milliseconds patience);

  // For the callbacks.
  struct Connection;

 private:
  void run();

  MqttTarget target_;
  std::string discoveryPrefix_;
  bool discovery_;
  Journal& journal_;
  std::function<void(const std::string&)> notice_;
  int wakeFd_ = -1;
  std::mutex mutex_;
  std::vector<PublishedPattern> patterns_;
  bool patternsChanged_ = true;
  std::vector<PatternLevel> levels_;
  std::atomic<bool> refused_{false};
  std::atomic<bool> stopping_{false};
  std::chrono::steady_clock::time_point stopBy_{};
  std::thread thread_;
};

}  // namespace listening
