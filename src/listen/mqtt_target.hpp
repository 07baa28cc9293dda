#pragma once
// Where and as whom the listener publishes: mqtt[s]://[USER@]HOST[:PORT]/PREFIX. The password is never part of
// it (a command line is seen by every user of the machine): it comes from a file or the environment.

#include <optional>
#include <string>

#include "listen/listen_settings.hpp"

namespace listening {

struct MqttTarget {
  bool tls = false;
  std::string user;  // empty: no login
  std::string password;
  std::string host;
  int port = 1883;
  std::string prefix;    // the topics' first part, e.g. "orvanne/hall"
  std::string clientId;  // unique per listener on one broker
  std::string caFile;    // empty: the system's certificate authorities
};

// The target of these settings, or nothing with the reason. The password is read here.
std::optional<MqttTarget> mqttTarget(const ListenSettings& settings, std::string& error);

// The prefix with everything but letters, digits and '_' made '_': a name for the discovery topics and ids.
std::string nodeName(const std::string& prefix);

}  // namespace listening
