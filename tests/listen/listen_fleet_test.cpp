// A fleet of listeners, one a room, on one real Mosquitto broker: every room's events arrive once, at the
// places its recording has them; a room killed mid-run shows offline through its last will. The figures (CPU of
// the broker and the listeners, latency from a sound's end to its message) are printed, and written to
// ORVANNE_FLEET_REPORT when set: bench/listen_fleet_bench.sh runs this with fifty rooms for them.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "listen/exit_status.hpp"
#include "listen/listen_fleet.hpp"

namespace listening {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The listener's "peak" is the end of the block whose counts hold the burst's end; the burst ends half a block
// before it.
constexpr double peakAfterEnd = 128 / 6144.0;

std::unique_ptr<BackgroundProcess> startRoom(const ListenScene& scene, const MosquittoBroker& broker,
                                             const FleetOptions& options, const Room& room) {
  const std::filesystem::path directory = scene.path() / room.name;
  std::filesystem::create_directories(directory);
  const std::string input = scene.recording(room.name + ".wav", room.blocks, room.bursts);
  std::vector<std::string> argv{options.program, "--patterns=" + scene.patterns(),
                                "--journal=" + (directory / "journal.jsonl").string(), "--input=file:" + input,
                                "--mqtt=mqtt://listener@127.0.0.1:" + std::to_string(broker.port()) + "/orvanne/fleet/" + room.name,
                                "--mqtt-password-file=" + broker.passwordFile(),
                                "--mqtt-client-id=orvanne-fleet-" + room.name, "--merge-gap=1"};
  if (!options.levelsSeconds.empty()) argv.push_back("--mqtt-levels=" + options.levelsSeconds);
  return std::make_unique<BackgroundProcess>(std::move(argv), directory);
}

std::chrono::milliseconds playing(const Room& room) {
  return std::chrono::milliseconds(static_cast<int64_t>(room.blocks) * 1000 / 24);
}

TEST(ListenFleet, EveryRoomsEventsArriveOnceAndAKilledRoomGoesOffline) {
  const FleetOptions options = FleetOptions::fromEnvironment();
  const std::vector<Room> rooms = fleetRooms(options);
  const Room& killed = rooms.back();
  ListenScene scene;
  MosquittoBroker broker(scene.path());
  ASSERT_TRUE(broker.start()) << broker.log();
  FleetSubscriber subscriber(broker, scene.path());
  ASSERT_TRUE(subscriber.subscribed(10s));
  const std::string loadBefore = loadAverage();

  const auto started = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<BackgroundProcess>> listeners;
  std::vector<pid_t> pids{broker.pid(), subscriber.pid()};
  for (const Room& room : rooms) {
    listeners.push_back(startRoom(scene, broker, options, room));
    pids.push_back(listeners.back()->pid());
  }
  CpuMeter meter(pids);

  // The last room is killed once its events are out, with half a minute of its recording still to play.
  const std::string killedPrefix = "orvanne/fleet/" + killed.name + "/";
  const auto killedEventsDue =
      std::chrono::milliseconds(static_cast<int64_t>(1000 * burstEndSeconds(killed.bursts.back()))) + 20s;
  ASSERT_TRUE(subscriber.waitFor(
      [&](const std::vector<Arrival>& all) { return select(all, killedPrefix, "/event").size() >= killed.bursts.size(); },
      killedEventsDue))
      << listeners.back()->err();
  listeners.back()->signal(SIGKILL);
  const double killedAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_EQ(listeners.back()->wait(5s), 128 + SIGKILL);
  ASSERT_TRUE(subscriber.waitFor([&](const std::vector<Arrival>& all) { return select(all, killedPrefix + "status", "").size() >= 2; }, 5s));

  for (std::size_t i = 0; i + 1 < rooms.size(); ++i) {
    EXPECT_EQ(listeners[i]->wait(playing(rooms[i]) + 30s), stoppedStatus) << rooms[i].name << listeners[i]->err();
  }
  std::size_t expected = 0;
  for (const Room& room : rooms) expected += room.bursts.size();
  EXPECT_TRUE(subscriber.waitFor(
      [&](const std::vector<Arrival>& all) { return select(all, "orvanne/fleet/", "/event").size() >= expected; }, 10s));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Late doubles would come within a moment of the last message.
  ::usleep(300000);

  const std::vector<Arrival> all = subscriber.arrivals();
  std::vector<double> latencies;
  double willAfterKill = 0;
  for (const Room& room : rooms) {
    const std::string prefix = "orvanne/fleet/" + room.name + "/";
    const std::vector<Arrival> events = select(all, prefix, "/event");
    ASSERT_EQ(events.size(), room.bursts.size()) << room.name << " events, none missing and none doubled";
    for (std::size_t k = 0; k < events.size(); ++k) {
      const nlohmann::json event = nlohmann::json::parse(events[k].payload);
      EXPECT_EQ(event["id"], k + 1) << room.name;
      EXPECT_EQ(event["pattern"], room.bursts[k].pattern) << room.name;
      char topic[24];
      std::snprintf(topic, sizeof topic, "pattern/%03u/event", room.bursts[k].pattern);
      EXPECT_EQ(events[k].topic, prefix + topic);
      // Where the sound ended on the listener's clock; the bursts keep their spacing in the recording.
      const double soundEnd = unixSeconds(event["peak"]) - peakAfterEnd;
      const double firstEnd = unixSeconds(nlohmann::json::parse(events[0].payload)["peak"]) - peakAfterEnd;
      EXPECT_NEAR(soundEnd - firstEnd, burstEndSeconds(room.bursts[k]) - burstEndSeconds(room.bursts[0]), 0.06)
          << room.name << " event " << k + 1;
      EXPECT_GT(events[k].unixSeconds, soundEnd) << room.name;
      latencies.push_back(events[k].unixSeconds - soundEnd);
    }
    // Online while it listened (retained), offline at the end: from the listener when it stopped, from the
    // broker's last will for the room that was killed, within moments of the kill and long before its
    // recording would have ended.
    const std::vector<Arrival> status = select(all, prefix + "status", "");
    ASSERT_EQ(status.size(), 2u) << room.name;
    EXPECT_EQ(status[0].payload, "online");
    EXPECT_EQ(status[1].payload, "offline");
    if (&room == &killed) {
      willAfterKill = status[1].unixSeconds - killedAt;
      EXPECT_LT(willAfterKill, 3.0);
    }
  }

  std::vector<double> listenerCpu;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    listenerCpu.push_back(100 * meter.seconds(listeners[i]->pid()) / (static_cast<double>(playing(rooms[i]).count()) / 1000));
  }
  listenerCpu.pop_back();  // the killed room did not play its whole recording
  const Spread latency = spread(latencies);
  const Spread cpu = spread(listenerCpu);
  nlohmann::ordered_json figures;
  figures["rooms"] = rooms.size();
  figures["events"] = latencies.size();
  figures["levels_every_seconds"] = options.levelsSeconds.empty() ? "off" : options.levelsSeconds;
  figures["wall_seconds"] = wall;
  const std::size_t messages = all.size();
  figures["messages"] = messages;
  figures["messages_per_second"] = static_cast<double>(messages) / wall;
  figures["latency_median_ms"] = 1000 * latency.median;
  figures["latency_worst_ms"] = 1000 * latency.worst;
  figures["last_will_after_kill_ms"] = 1000 * willAfterKill;
  figures["listener_cpu_median_percent"] = cpu.median;
  figures["listener_cpu_worst_percent"] = cpu.worst;
  figures["broker_cpu_seconds"] = meter.seconds(broker.pid());
  figures["broker_cpu_us_per_message"] = 1e6 * meter.seconds(broker.pid()) / static_cast<double>(messages);
  figures["broker_cpu_percent"] = 100 * meter.seconds(broker.pid()) / wall;
  figures["subscriber_cpu_percent"] = 100 * meter.seconds(subscriber.pid()) / wall;
  figures["load_average_before"] = loadBefore;
  figures["load_average_after"] = loadAverage();
  std::printf("%s\n", figures.dump(2).c_str());
  if (const char* report = std::getenv("ORVANNE_FLEET_REPORT"); report && *report) {
    std::ofstream(report) << figures.dump(2) << "\n";
  }
}

}  // namespace
}  // namespace listening
