/*
 * Publishes events, pattern levels and discovery configs to an MQTT broker from a thread of its
 * own. That thread, in run, makes a Connection, waits for the broker's answer and then loops over
 * configs, levels, the oldest undelivered event and the socket's work. Other threads leave
 * patterns and levels under the mutex and wake the loop through an eventfd. An event stays
 * undelivered in the journal until the broker has acknowledged it, so after a lost connection it
 * is sent again. finish ends the loop and joins the thread.
 */
#include "listen/mqtt_publisher.hpp"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "scan/text_formats.hpp"

namespace listening {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int keepAliveSeconds = 30;
// giveUp waits for the current value and then doubles it: 1, 2, 4, 8, 16, 32 and from then on 60
// seconds.
constexpr auto firstBackOff = std::chrono::seconds(1);
constexpr auto longestBackOff = std::chrono::seconds(60);

void initialiseLibrary() {
  static const int initialised = mosquitto_lib_init();
  (void)initialised;
}

// The events' topic and the state_topic in discoveryConfig both come from here, so they cannot
// drift apart.
std::string patternTopic(const std::string& prefix, uint8_t number, const char* leaf) {
  return prefix + "/pattern/" + scan::threeDigits(number) + "/" + leaf;
}

std::string discoveryTopic(const std::string& discoveryPrefix, const std::string& node, uint8_t number) {
  return discoveryPrefix + "/event/" + node + "/pattern" + scan::threeDigits(number) + "/config";
}

std::string discoveryConfig(const MqttTarget& target, const PublishedPattern& pattern) {
  const std::string node = nodeName(target.prefix);
  nlohmann::ordered_json config;
  config["name"] = pattern.remark.empty() ? "Pattern " + scan::threeDigits(pattern.number) : pattern.remark;
  config["unique_id"] = node + "_pattern" + scan::threeDigits(pattern.number);
  config["state_topic"] = patternTopic(target.prefix, pattern.number, "event");
  config["event_types"] = nlohmann::ordered_json::array({"detected"});
  config["availability_topic"] = target.prefix + "/status";
  config["device"] = {{"identifiers", nlohmann::ordered_json::array({node})},
                      {"name", "orvanne-listen " + target.prefix},
                      {"model", "orvanne-listen"}};
  // A remark that is not valid UTF-8 would make dump throw; replace puts a substitute character in
  // its place.
  return config.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

// One connection to the broker: a client of its own, so that nothing it queued outlives it.
struct MqttPublisher::Connection {
  mosquitto* client = nullptr;
  Journal* journal = nullptr;
  bool connected = false;
  bool lost = false;
  int refusal = -1;  // the CONNACK's code when it was not 0
  std::optional<std::pair<int, uint64_t>> inFlight;  // message id, event id
  int offlineMessage = -1;
  bool offlineSent = false;

  ~Connection() {
    if (client != nullptr) mosquitto_destroy(client);
  }

  // The callbacks run inside library calls made by the publisher's thread, so these fields need no
  // lock. self is the pointer given to mosquitto_new.
  static void onConnect(mosquitto*, void* self, int code) {
    auto& c = *static_cast<Connection*>(self);
    if (code == 0) {
      c.connected = true;
    } else {
      c.refusal = code;
    }
  }
  static void onDisconnect(mosquitto*, void* self, int) { static_cast<Connection*>(self)->lost = true; }
  // At QoS 1 this comes when the broker has acknowledged the message, which is when an event
  // counts as delivered. Configs and levels end here too, hence the comparison of ids.
  static void onPublish(mosquitto*, void* self, int message) {
    auto& c = *static_cast<Connection*>(self);
    if (c.inFlight && c.inFlight->first == message) {
      c.journal->markDelivered(c.inFlight->second);
      c.inFlight.reset();
    }
    if (message == c.offlineMessage) c.offlineSent = true;
  }

  bool publish(const std::string& topic, const std::string& payload, int qos, bool retain, int* message = nullptr) {
    return mosquitto_publish(client, message, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos,
                             retain) == MOSQ_ERR_SUCCESS;
  }

  // Reads, writes and keeps the connection alive for up to `timeout`, or until `wakeFd` is signalled.
  void service(int wakeFd, int timeoutMs) {
    pollfd fds[2] = {{mosquitto_socket(client), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (mosquitto_want_write(client)) fds[0].events |= POLLOUT;
    if (fds[0].fd < 0) {
      lost = true;
      return;
    }
    ::poll(fds, 2, timeoutMs);
    // Hang-ups and errors lead to a read as well, which then fails and marks the connection lost.
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && mosquitto_loop_read(client, 1) != MOSQ_ERR_SUCCESS) {
      lost = true;
    }
    if (!lost && mosquitto_want_write(client) && mosquitto_loop_write(client, 1) != MOSQ_ERR_SUCCESS) lost = true;
    // Sends the keep-alive pings, so service has to be called more often than every
    // keepAliveSeconds; run does so about once a second.
    if (!lost && mosquitto_loop_misc(client) != MOSQ_ERR_SUCCESS) lost = true;
    if ((fds[1].revents & POLLIN) != 0) {
      // Reading sets the eventfd back to 0; otherwise the next poll would return at once.
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeFd, &count, sizeof count);
    }
  }
};

// The thread starts last, when the members and the library are ready for run. The journal is kept
// by reference and must outlive the publisher.
MqttPublisher::MqttPublisher(MqttTarget target, std::string discoveryPrefix, bool discovery, Journal& journal,
                             std::function<void(const std::string&)> notice)
    : target_(std::move(target)),
      discoveryPrefix_(std::move(discoveryPrefix)),
      discovery_(discovery),
      journal_(journal),
      notice_(std::move(notice)),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  initialiseLibrary();
  thread_ = std::thread([this] { run(); });
}

// The descriptor is closed only after the join, since the thread polls it to the end.
MqttPublisher::~MqttPublisher() {
  finish(std::chrono::milliseconds(0));
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void MqttPublisher::wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void MqttPublisher::setPatterns(std::vector<PublishedPattern> patterns) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    patterns_ = std::move(patterns);
    patternsChanged_ = true;
  }
  wake();
}

void MqttPublisher::publishLevels(std::vector<PatternLevel> levels) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Replaces levels not yet sent: while the broker is away only the newest set is kept.
    levels_ = std::move(levels);
  }
  wake();
}

// The first call sets the time limit; a later one, such as the destructor's, only waits for the
// thread.
void MqttPublisher::finish(std::chrono::milliseconds patience) {
  if (!stopping_.exchange(true)) {
    stopBy_ = Clock::now() + patience;
    wake();
  }
  if (thread_.joinable()) thread_.join();
}

void MqttPublisher::run() {
  const std::string where = target_.host + ":" + std::to_string(target_.port);
  const std::string statusTopic = target_.prefix + "/status";
  std::unique_ptr<Connection> connection;
  auto backOff = std::chrono::duration_cast<Clock::duration>(firstBackOff);
  Clock::time_point nextAttempt = Clock::now();
  bool away = false;  // said that the broker cannot be reached
  std::set<uint8_t> announced;  // the patterns whose discovery configs the broker holds from us

  // Dropping the connection also drops inFlight, and the event, still undelivered in the journal,
  // is taken up again by the next connection. away keeps the notice to one for each outage.
  const auto giveUp = [&](const std::string& why) {
    connection.reset();
    if (!away) notice_("MQTT: " + why + "; trying again, the events wait in the journal");
    away = true;
    nextAttempt = Clock::now() + backOff;
    backOff = std::min<Clock::duration>(2 * backOff, longestBackOff);
  };

  while (true) {
    const bool drained = !journal_.firstUndelivered() && !(connection && connection->inFlight);
    // Without a connection a stop does not wait, because nothing could be sent; the undelivered
    // events stay in the journal.
    if (stopping_.load() && (drained || Clock::now() >= stopBy_ || !connection)) break;
    if (!connection) {
      if (Clock::now() < nextAttempt) {
        pollfd wakeUp{wakeFd_, POLLIN, 0};
        // Sleeps a second at most, and less when woken, so the loop soon sees a stop.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextAttempt - Clock::now());
        ::poll(&wakeUp, 1, static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 1000)));
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        continue;
      }
      connection = std::make_unique<Connection>();
      connection->journal = &journal_;
      connection->client = mosquitto_new(target_.clientId.c_str(), true, connection.get());
      mosquitto *client = connection->client;
      if (client == nullptr) {
        giveUp("cannot make a client");
        continue;
      }
      mosquitto_connect_callback_set(client, &Connection::onConnect);
      mosquitto_disconnect_callback_set(client, &Connection::onDisconnect);
      mosquitto_publish_callback_set(client, &Connection::onPublish);
      // Has to come before the connect. The broker publishes this itself, retained, when the
      // connection ends without a disconnect; 7 is the length of "offline".
      mosquitto_will_set(client, statusTopic.c_str(), 7, "offline", 1, true);
      if (!target_.user.empty()) {
        mosquitto_username_pw_set(client, target_.user.c_str(),
                                  target_.password.empty() ? nullptr : target_.password.c_str());
      }
      if (target_.tls) {
        const int tls = mosquitto_tls_set(client, target_.caFile.empty() ? nullptr : target_.caFile.c_str(),
                                          target_.caFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr,
                                          nullptr);
        if (tls != MOSQ_ERR_SUCCESS) {
          giveUp(std::string("TLS cannot be set up: ") + mosquitto_strerror(tls));
          continue;
        }
      }
      const int rc = mosquitto_connect(client, target_.host.c_str(), target_.port, keepAliveSeconds);
      if (rc != MOSQ_ERR_SUCCESS) {
        giveUp("cannot reach the broker at " + where + " (" +
               (rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : mosquitto_strerror(rc)) + ")");
        continue;
      }
      // Wait for the broker's answer before anything is sent.
      const Clock::time_point answerBy = Clock::now() + std::chrono::seconds(10);
      while (!connection->connected && connection->refusal < 0 && !connection->lost && Clock::now() < answerBy) {
        connection->service(wakeFd_, 100);
      }
      // Codes 4 and 5 are about the login, which a retry would not change, so the thread ends;
      // other refusals go to giveUp.
      if (connection->refusal == 4 || connection->refusal == 5) {
        notice_("MQTT: the broker at " + where + " refused the login of \"" + target_.user + "\" (" +
                mosquitto_connack_string(connection->refusal) + ")");
        refused_ = true;
        connection.reset();
        return;
      }
      if (!connection->connected) {
        giveUp(connection->refusal >= 0 ? std::string("the broker at ") + where + " refused the connection (" +
                                              mosquitto_connack_string(connection->refusal) + ")"
                                        : "no answer from the broker at " + where);
        continue;
      }
      notice_("MQTT: connected to " + where);
      away = false;
      backOff = std::chrono::duration_cast<Clock::duration>(firstBackOff);
      connection->publish(statusTopic, "online", 1, true);
      // A broker that restarted without its store has forgotten the retained configs: they go again.
      announced.clear();
      // This lock ends with the enclosing block, before the next block takes the same mutex; held
      // any longer it would deadlock.
      const std::lock_guard<std::mutex> lock(mutex_);
      patternsChanged_ = true;
    }

    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (patternsChanged_ && discovery_) {
        std::set<uint8_t> now;
        for (const PublishedPattern& p : patterns_) {
          connection->publish(discoveryTopic(discoveryPrefix_, nodeName(target_.prefix), p.number),
                              discoveryConfig(target_, p), 1, true);
          now.insert(p.number);
        }
        for (const uint8_t gone : announced) {
          // An empty retained message deletes the config at the broker: with 3 and 7 announced and
          // 3 and 9 now, 7 gets one.
          if (now.count(gone) == 0) connection->publish(discoveryTopic(discoveryPrefix_, nodeName(target_.prefix), gone), "", 1, true);
        }
        announced = std::move(now);
      }
      patternsChanged_ = false;
      for (const PatternLevel& level : levels_) {
        const nlohmann::json payload = {{"score", level.score}, {"threshold", level.threshold}};
        connection->publish(patternTopic(target_.prefix, level.number, "level"), payload.dump(), 0, false);
      }
      levels_.clear();
    }
    // One event at a time, so that they go out in the journal's order and each is acknowledged
    // before the next.
    if (!connection->inFlight) {
      if (const std::optional<QueuedEvent> next = journal_.firstUndelivered()) {
        const nlohmann::json event = nlohmann::json::parse(next->json, nullptr, false);
        // Text that does not parse, or has no pattern, still goes out, under number 0, so it
        // cannot hold up the events behind it.
        const uint8_t number = event.is_object() && event.contains("pattern") ? event["pattern"].get<uint8_t>() : 0;
        int message = 0;
        if (connection->publish(patternTopic(target_.prefix, number, "event"), next->json, 1, false, &message)) {
          connection->inFlight = std::make_pair(message, next->id);
        }
      }
    }
    connection->service(wakeFd_, 1000);
    if (connection->lost) giveUp("lost the broker at " + where);
  }

  // A proper disconnect keeps the broker from sending the will, so "offline" is published first
  // and given up to a second to be acknowledged.
  if (connection && connection->connected && !connection->lost) {
    connection->publish(statusTopic, "offline", 1, true, &connection->offlineMessage);
    const Clock::time_point by = Clock::now() + std::chrono::seconds(1);
    while (!connection->offlineSent && !connection->lost && Clock::now() < by) connection->service(wakeFd_, 50);
    mosquitto_disconnect(connection->client);
    connection->service(wakeFd_, 0);
  }
}

}  // namespace listening
