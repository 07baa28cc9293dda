// Many rooms on one broker: fifty listeners, each with its own recording, client id and topics, publish to one
// Mosquitto broker. Every event arrives once; a listener killed mid-run shows offline through its last will.
// The test prints what it measured: the listeners' and the broker's share of a core and the latency from the
// block that heard a sound to its message on the broker. (The figures in docs/many-rooms.md come from the
// Release program: ORVANNE_FLEET_LISTENER=build/release/src/listen/orvanne-listen.)

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <thread>
#include <nlohmann/json.hpp>
#include <sstream>

#include "listen/exit_status.hpp"
#include "listen/listen_scene.hpp"
#include "listen/mosquitto_broker.hpp"

namespace listening {
namespace {

using testing::BackgroundProcess;
using testing::cpuSeconds;
using testing::ListenScene;
using testing::MosquittoBroker;
using namespace std::chrono_literals;

constexpr int rooms = 50;

// Seconds since the epoch of an event's ISO 8601 local time with its offset.
double epochSeconds(const std::string& iso) {
  std::tm tm{};
  std::istringstream in(iso.substr(0, 19));
  in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
  const int sign = iso[23] == '-' ? -1 : 1;
  const int offset = sign * (std::stoi(iso.substr(24, 2)) * 3600 + std::stoi(iso.substr(27, 2)) * 60);
  return static_cast<double>(::timegm(&tm) - offset) + std::stod(iso.substr(19, 4));
}

std::string room(int i) { return std::string(i < 10 ? "room0" : "room") + std::to_string(i); }

TEST(ListenFleet, FiftyRoomsOnOneBrokerEachEventOnceAndAKilledRoomOffline) {
  ListenScene scene;
  MosquittoBroker broker(scene.path());
  ASSERT_TRUE(broker.start()) << broker.log();
  BackgroundProcess watcher({"stdbuf", "-oL", "mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()),
                             "-u", "watcher", "-P", "smoke-alarm", "-q", "1", "-t", "fleet/#", "-F", "%U|%t|%p"},
                            scene.path());
  const char* chosen = std::getenv("ORVANNE_FLEET_LISTENER");
  const std::string program = chosen != nullptr ? chosen : ORVANNE_LISTEN_PROGRAM;
  const auto startRoom = [&](int i) {
    // Each room hears its doorbell and its smoke alarm at times of its own.
    const uint32_t shift = static_cast<uint32_t>(i % 5) * 4;
    const std::string input = scene.recording(room(i) + ".wav", 190, {{3, 80 + shift}, {7, 160 + shift}});
    return std::make_unique<BackgroundProcess>(
        std::vector<std::string>{program, "--patterns=" + scene.patterns(), "--journal=" + scene.file(room(i) + ".jsonl"),
                                 "--input=file:" + input, "--merge-gap=2", "--mqtt-discovery=no",
                                 "--mqtt=mqtt://listener@127.0.0.1:" + std::to_string(broker.port()) + "/fleet/" + room(i)},
        scene.path(), std::vector<std::pair<std::string, std::string>>{{"ORVANNE_MQTT_PASSWORD", "door-bell"}});
  };
  // Room 0 is killed as soon as it is online, long before its first sound (3 s into its recording).
  std::vector<std::unique_ptr<BackgroundProcess>> listeners;
  listeners.push_back(startRoom(0));
  ASSERT_TRUE(watcher.waitForOut("fleet/room00/status|online", 20s)) << listeners[0]->err();
  listeners[0]->signal(SIGKILL);
  listeners[0]->wait(5s);
  for (int i = 1; i < rooms; ++i) listeners.push_back(startRoom(i));
  ASSERT_TRUE(watcher.waitForOut("|online", 30s, rooms)) << watcher.out();
  std::this_thread::sleep_for(4s);
  std::vector<double> cpu;
  for (int i = 1; i < rooms; ++i) cpu.push_back(cpuSeconds(listeners[i]->pid()));
  for (int i = 1; i < rooms; ++i) EXPECT_EQ(listeners[i]->wait(30s), stoppedStatus) << room(i) << listeners[i]->err();
  const double brokerCpu = cpuSeconds(broker.pid());
  // Every room still there said offline at its end, the killed one through its last will.
  ASSERT_TRUE(watcher.waitForOut("/status|offline", 10s, rooms)) << watcher.out();

  std::map<std::string, std::vector<nlohmann::json>> events;
  std::map<std::string, std::vector<std::string>> statuses;
  std::vector<double> latencies;
  std::istringstream lines(watcher.out());
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t a = line.find('|');
    const std::size_t b = line.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string topic = line.substr(a + 1, b - a - 1);
    const std::string name = topic.substr(6, 6);
    if (topic.ends_with("/status")) statuses[name].push_back(line.substr(b + 1));
    if (!topic.ends_with("/event")) continue;
    const nlohmann::json event = nlohmann::json::parse(line.substr(b + 1));
    events[name].push_back(event);
    latencies.push_back(std::stod(line.substr(0, a)) - epochSeconds(event["peak"]));
  }
  EXPECT_EQ(events.count(room(0)), 0u);
  EXPECT_EQ(statuses[room(0)], (std::vector<std::string>{"online", "offline"})) << "its last will";
  for (int i = 1; i < rooms; ++i) {
    const std::vector<nlohmann::json>& heard = events[room(i)];
    ASSERT_EQ(heard.size(), 2u) << room(i);
    EXPECT_EQ(heard[0]["id"], 1);
    EXPECT_EQ(heard[0]["pattern"], 3);
    EXPECT_EQ(heard[1]["id"], 2);
    EXPECT_EQ(heard[1]["pattern"], 7);
  }
  std::sort(latencies.begin(), latencies.end());
  std::sort(cpu.begin(), cpu.end());
  ASSERT_FALSE(latencies.empty());
  std::printf("fleet: %d listeners (%s), %zu events; latency block to broker: median %.0f ms, worst %.0f ms; "
              "listener CPU in its first ~5 s: median %.2f s, most %.2f s; broker CPU over the run: %.2f s\n",
              rooms - 1, program.c_str(), latencies.size(), 1000 * latencies[latencies.size() / 2],
              1000 * latencies.back(), cpu[cpu.size() / 2], cpu.back(), brokerCpu);
}

}  // namespace
}  // namespace listening
