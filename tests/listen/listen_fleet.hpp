#pragma once
// A building's worth of listeners on one broker: one orvanne-listen a room, each with its own recording (the
// scene's bursts at known blocks in noise), client id, topic prefix, journal and directory; one subscriber that
// stamps every message with its arrival; the processes' CPU time read from /proc while they run. The fleet test
// runs a few rooms; bench/listen_fleet_bench.sh runs the same rig with fifty for the figures.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "listen/listen_scene.hpp"
#include "listen/support/mosquitto_broker.hpp"

namespace listening::testing {

// The size of the fleet, from ORVANNE_FLEET_ROOMS, ORVANNE_FLEET_EVENTS and ORVANNE_FLEET_PROGRAM (the
// listener to run: the benchmark runs the release build's) when they are set.
struct FleetOptions {
  std::size_t rooms = 8;
  std::size_t eventsPerRoom = 2;
  std::string program = ORVANNE_LISTEN_PROGRAM;
  // ORVANNE_FLEET_LEVELS: each room also publishes its patterns' levels every so many seconds (as low as one
  // block, 24 a second), to load the broker with more than events.
  std::string levelsSeconds;
  static FleetOptions fromEnvironment();
};

struct Room {
  std::string name;  // "room-07": its prefix is orvanne/fleet/room-07, its client id orvanne-fleet-room-07
  std::vector<Burst> bursts;
  uint32_t blocks = 0;
};

// Each room's bursts, a pattern 3 or 7 every 80 blocks from a start of its own; the last room's recording runs
// half a minute past its last burst, so that it is still playing when the test kills it.
std::vector<Room> fleetRooms(const FleetOptions& options);

// Where a burst ends in its recording, in seconds from the start: sample 128 of its end block.
double burstEndSeconds(const Burst& burst);

// One message as the subscriber got it.
struct Arrival {
  double unixSeconds = 0;
  std::string topic;
  std::string payload;
};

// mosquitto_sub as the "watcher" on every room's topics, each message a line "ARRIVAL|TOPIC|PAYLOAD".
class FleetSubscriber {
 public:
  FleetSubscriber(const MosquittoBroker& broker, const std::filesystem::path& directory);
  bool subscribed(std::chrono::milliseconds timeout) const { return process_->waitForOut("SUBACK", timeout); }
  std::vector<Arrival> arrivals() const;
  // Waits until `condition` holds for the arrivals so far, looking four times a second (the output of a
  // busy fleet is long to read); false after `timeout`.
  template <typename Condition>
  bool waitFor(Condition condition, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition(arrivals())) {
      if (std::chrono::steady_clock::now() > end) return false;
      ::usleep(250000);
    }
    return true;
  }
  pid_t pid() const { return process_->pid(); }

 private:
  std::unique_ptr<BackgroundProcess> process_;
};

// The messages on topics that start with `prefix` and end in `suffix`.
std::vector<Arrival> select(std::vector<Arrival> arrivals, const std::string& prefix, const std::string& suffix);

// Reads the CPU time of the processes every 100 ms while they run and keeps the last reading of each, so that
// what a process used is known after it ended.
class CpuMeter {
 public:
  explicit CpuMeter(std::vector<pid_t> pids);
  ~CpuMeter();
  CpuMeter(const CpuMeter&) = delete;
  CpuMeter& operator=(const CpuMeter&) = delete;
  double seconds(pid_t pid) const;

 private:
  void readAll();
  std::vector<pid_t> pids_;
  mutable std::mutex mutex_;
  std::map<pid_t, double> latest_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The listener's ISO local time ("2026-12-20T14:53:01.123+01:00") as Unix seconds.
double unixSeconds(const std::string& isoLocal);

struct Spread {
  double median = 0;
  double worst = 0;
};
Spread spread(std::vector<double> values);

// The machine's load averages (1, 5, 15 minutes) from /proc/loadavg, for figures taken on a shared machine.
std::string loadAverage();

}  // namespace listening::testing
