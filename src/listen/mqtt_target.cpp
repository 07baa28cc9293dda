/*
 * Turns the listener's settings into a checked connection target by cutting the URL from the
 * outside in: scheme, prefix, user, port, brackets, and what is left is the host. The password is
 * looked for only after the URL has passed, in the file if one is set, otherwise in the
 * environment. The first failed check fills error and ends the work with no target.
 */
#include "listen/mqtt_target.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace listening {

namespace {

bool parsePort(const std::string& text, int& port) {
  // Five digits at most keep std::stoi from overflowing and throwing; 99999 still converts and is
  // then refused by the range test, with port already overwritten.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::stoi(text);
  return port >= 1 && port <= 65535;
}

}  // namespace

std::string nodeName(const std::string& prefix) {
  std::string name = prefix;
  for (char& c : name) {
    // The cast matters because std::isalnum is undefined for a negative char, which a UTF-8 byte
    // can be.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::optional<MqttTarget> mqttTarget(const ListenSettings& settings, std::string& error) {
  const std::string& url = settings.mqtt;
  const std::string bad = "--mqtt=" + url + ": ";
  MqttTarget target;
  std::string rest;
  if (url.rfind("mqtt://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("mqtts://", 0) == 0) {
    rest = url.substr(8);
    target.tls = true;
    target.port = 8883;
  } else {
    error = bad + "mqtt://[USER@]HOST[:PORT]/PREFIX or mqtts://... expected";
    return std::nullopt;
  }
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos || slash + 1 >= rest.size()) {
    error = bad + "a topic prefix after the host is needed, e.g. mqtt://broker/orvanne/hall";
    return std::nullopt;
  }
  // Trailing slashes go, so orvanne/hall/ and orvanne/hall give the same prefix; one made only of
  // slashes ends up empty and is refused below.
  target.prefix = rest.substr(slash + 1);
  while (!target.prefix.empty() && target.prefix.back() == '/') target.prefix.pop_back();
  if (target.prefix.find_first_of("+#") != std::string::npos || target.prefix.empty()) {
    error = bad + "the prefix may not hold + or #";
    return std::nullopt;
  }
  std::string authority = rest.substr(0, slash);
  // The last @ divides, so a user name may itself contain one.
  const std::size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    target.user = authority.substr(0, at);
    authority = authority.substr(at + 1);
    if (target.user.find(':') != std::string::npos) {
      error = bad + "no password in the URL: give it in a file (mqtt-password-file) or ORVANNE_MQTT_PASSWORD";
      return std::nullopt;
    }
  }
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']') == std::string::npos) {
    if (!parsePort(authority.substr(colon + 1), target.port)) {
      error = bad + "the port must be 1..65535";
      return std::nullopt;
    }
    authority.resize(colon);
  }
  if (authority.size() > 2 && authority.front() == '[' && authority.back() == ']') {
    authority = authority.substr(1, authority.size() - 2);
  }
  if (authority.empty()) {
    error = bad + "no host";
    return std::nullopt;
  }
  target.host = authority;
  if (!settings.mqttPasswordFile.empty()) {
    std::ifstream in(settings.mqttPasswordFile, std::ios::binary);
    if (!in) {
      error = "cannot read the password file " + settings.mqttPasswordFile;
      return std::nullopt;
    }
    target.password.assign(std::istreambuf_iterator<char>(in), {});
    // Only line ends at the very end are stripped, as editors add them; spaces stay part of the
    // password.
    while (!target.password.empty() && (target.password.back() == '\n' || target.password.back() == '\r')) {
      target.password.pop_back();
    }
  } else if (const char* password = std::getenv("ORVANNE_MQTT_PASSWORD")) {
    target.password = password;
  }
  if (!target.password.empty() && target.user.empty()) {
    error = bad + "a password is given but no user (mqtt://USER@HOST/...)";
    return std::nullopt;
  }
  // Without a configured id, the prefix orvanne/hall gives orvanne-listen-orvanne_hall, the same
  // id after each restart.
  target.clientId = settings.mqttClientId.empty() ? "orvanne-listen-" + nodeName(target.prefix) : settings.mqttClientId;
  target.caFile = settings.mqttCaFile;
  return target;
}

}  // namespace listening
