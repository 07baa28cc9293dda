// The listener on a real Mosquitto broker started by the test: events with every field over TLS with a login,
// Home Assistant's discovery configs, availability with its last will, the level topic; the broker going away
// and the listener killed mid-run without an event lost or doubled; a refused login.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "listen/exit_status.hpp"
#include "listen/listen_scene.hpp"
#include "listen/support/mosquitto_broker.hpp"

namespace listening {
namespace {

using testing::BrokerWatcher;
using testing::eventIds;
using testing::eventLines;
using testing::ListenScene;
using testing::MosquittoBroker;
using namespace std::chrono_literals;

constexpr const char* prefix = "orvanne/hall";

std::vector<std::string> mqttArguments(const MosquittoBroker& broker, bool tls) {
  const std::string url = tls ? "--mqtt=mqtts://listener@127.0.0.1:" + std::to_string(broker.tlsPort()) + "/" + prefix
                              : "--mqtt=mqtt://listener@127.0.0.1:" + std::to_string(broker.port()) + "/" + prefix;
  return {url, "--mqtt-password-file=" + broker.passwordFile(), "--mqtt-ca=" + broker.caFile(), "--merge-gap=2"};
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// QoS 1 repeats an event whose acknowledgement was lost with the connection (its id tells a consumer). The
// tests take the broker away only once the listener holds the acknowledgement of event `id` in its journal,
// so what they check is the journal's promise: nothing acknowledged is sent again, nothing queued is lost.
bool journalMarksDelivered(const ListenScene& scene, uint64_t id, std::chrono::milliseconds timeout) {
  const std::string mark = "{\"delivered\":" + std::to_string(id) + ",";
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    std::ifstream journal(scene.file("journal.jsonl"));
    const std::string text{std::istreambuf_iterator<char>(journal), std::istreambuf_iterator<char>()};
    if (text.find(mark) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

std::vector<uint64_t> allEventIds(const BrokerWatcher& watcher) {
  std::vector<uint64_t> ids;
  for (const std::string& line : watcher.lines()) {
    if (line.find("/event|") == std::string::npos) continue;
    const std::vector<uint64_t> one = eventIds({line.substr(line.find("/event|") + 7)});
    ids.insert(ids.end(), one.begin(), one.end());
  }
  return ids;
}

TEST(ListenMqtt, EventsAndDiscoveryArriveOverTlsWithALogin) {
  ListenScene scene;
  MosquittoBroker broker(scene.path());
  ASSERT_TRUE(broker.start()) << broker.log();
  BrokerWatcher watcher(broker, scene.path(), "#");
  ASSERT_TRUE(watcher.subscribed(10s));
  const std::string input = scene.recording("two.wav", 170, {{3, 80}, {7, 160}});
  auto run = scene.start(with(mqttArguments(broker, true), {"--input=file:" + input, "--mqtt-levels=1"}));
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  ASSERT_TRUE(watcher.waitFor(std::string(prefix) + "/status|offline", 5s)) << run->err();

  // Each event as standard output has it, on its pattern's topic.
  const std::vector<std::string> lines = eventLines(run->out());
  ASSERT_EQ(lines.size(), 2u) << run->out() << run->err();
  EXPECT_EQ(watcher.payloads(std::string(prefix) + "/pattern/003/event"), std::vector<std::string>{lines[0]});
  EXPECT_EQ(watcher.payloads(std::string(prefix) + "/pattern/007/event"), std::vector<std::string>{lines[1]});

  // A discovery config per acceptable pattern, retained, naming the topics; none for the refused pattern 5.
  for (const auto& [number, name] : {std::pair{"003", "Doorbell"}, std::pair{"007", "Дым"}}) {
    const std::string topic = std::string("homeassistant/event/orvanne_hall/pattern") + number + "/config";
    const std::vector<std::string> configs = watcher.payloads(topic);
    ASSERT_EQ(configs.size(), 1u) << topic;
    const nlohmann::json config = nlohmann::json::parse(configs[0]);
    EXPECT_EQ(config["name"], name);
    EXPECT_EQ(config["state_topic"], std::string(prefix) + "/pattern/" + number + "/event");
    EXPECT_EQ(config["event_types"], nlohmann::json::array({"detected"}));
    EXPECT_EQ(config["availability_topic"], std::string(prefix) + "/status");
    EXPECT_EQ(config["unique_id"], std::string("orvanne_hall_pattern") + number);
  }
  EXPECT_TRUE(watcher.payloads("homeassistant/event/orvanne_hall/pattern005/config").empty());

  // Online while it ran (retained), offline at the end; levels about once a second, the burst's among them.
  EXPECT_EQ(watcher.payloads(std::string(prefix) + "/status"), (std::vector<std::string>{"online", "offline"}));
  const std::vector<std::string> levels = watcher.payloads(std::string(prefix) + "/pattern/003/level");
  EXPECT_GE(levels.size(), 5u);
  EXPECT_LE(levels.size(), 9u);
  double highest = 0;
  for (const std::string& level : levels) highest = std::max(highest, nlohmann::json::parse(level)["score"].get<double>());
  EXPECT_GE(highest, 29.0);
}

TEST(ListenMqtt, EventsWhileTheBrokerIsAwayArriveOnceInOrderWhenItReturns) {
  ListenScene scene;
  MosquittoBroker broker(scene.path());
  ASSERT_TRUE(broker.start()) << broker.log();
  BrokerWatcher watcher(broker, scene.path(), std::string(prefix) + "/pattern/+/event");
  ASSERT_TRUE(watcher.subscribed(10s));
  const std::string input = scene.recording("four.wav", 330, {{3, 80}, {7, 160}, {3, 240}, {7, 320}});
  auto run = scene.start(with(mqttArguments(broker, false), {"--input=file:" + input}));
  ASSERT_TRUE(watcher.waitFor("\"id\":1,", 15s)) << run->err();
  ASSERT_TRUE(journalMarksDelivered(scene, 1, 10s)) << run->err();
  broker.stop();
  // Events 2 and 3 come while the broker is away.
  ASSERT_TRUE(run->waitForOut("\"id\":3,", 15s)) << run->err();
  ASSERT_TRUE(broker.start()) << broker.log();
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  ASSERT_TRUE(watcher.waitFor("\"id\":4,", 10s)) << run->err();
  EXPECT_EQ(allEventIds(watcher), (std::vector<uint64_t>{1, 2, 3, 4})) << run->err();
  EXPECT_NE(run->err().find("lost the broker"), std::string::npos) << run->err();
}

TEST(ListenMqtt, AListenerKilledAndStartedAgainLosesAndDoublesNothing) {
  ListenScene scene;
  MosquittoBroker broker(scene.path());
  ASSERT_TRUE(broker.start()) << broker.log();
  BrokerWatcher watcher(broker, scene.path(), std::string(prefix) + "/pattern/+/event");
  ASSERT_TRUE(watcher.subscribed(10s));
  const std::string first = scene.recording("three.wav", 250, {{3, 80}, {7, 160}, {3, 240}});
  auto run = scene.start(with(mqttArguments(broker, false), {"--input=file:" + first}));
  ASSERT_TRUE(watcher.waitFor("\"id\":1,", 15s)) << run->err();
  ASSERT_TRUE(journalMarksDelivered(scene, 1, 10s)) << run->err();
  broker.stop();
  ASSERT_TRUE(run->waitForOut("\"id\":3,", 15s)) << run->err();
  // Killed with events 2 and 3 waiting for the broker in the journal.
  run->signal(SIGKILL);
  run->wait(5s);
  ASSERT_TRUE(broker.start()) << broker.log();
  const std::string second = scene.recording("one.wav", 90, {{7, 80}});
  run = scene.start(with(mqttArguments(broker, false), {"--input=file:" + second}));
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  ASSERT_TRUE(watcher.waitFor("\"id\":4,", 10s)) << run->err();
  EXPECT_EQ(allEventIds(watcher), (std::vector<uint64_t>{1, 2, 3, 4})) << run->err();
  EXPECT_EQ(eventIds(eventLines(testing::readFile(scene.file("journal.jsonl")))), (std::vector<uint64_t>{1, 2, 3, 4}));
}

TEST(ListenMqtt, ARefusedLoginStopsTheListenerWithItsStatus) {
  ListenScene scene;
  MosquittoBroker broker(scene.path());
  ASSERT_TRUE(broker.start()) << broker.log();
  const std::string input = scene.recording("short.wav", 200, {});
  auto run = scene.start({"--input=file:" + input, "--mqtt=mqtt://listener@127.0.0.1:" + std::to_string(broker.port()) + "/x"},
                         {{"ORVANNE_MQTT_PASSWORD", "wrong"}});
  EXPECT_EQ(run->wait(20s), refusedStatus) << run->err();
  EXPECT_NE(run->err().find("refused the login of \"listener\""), std::string::npos) << run->err();
  EXPECT_EQ(run->err().find("wrong"), std::string::npos) << "the password must never be shown";
}

}  // namespace
}  // namespace listening
