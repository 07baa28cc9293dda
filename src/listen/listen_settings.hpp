#pragma once
// Everything a listener is told: where the patterns are, what it listens to, how it decides and where its
// events go. Every setting has one name, used as "--NAME=VALUE" on the command line and as "NAME = VALUE" in
// the config file; settings given on the command line win over the file's.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace listening {

struct PatternChoice {
  std::optional<double> threshold;     // in the detector's own units
  std::optional<std::string> detector;  // "slope" or "spectral"
};

struct ListenSettings {
  std::string patternsDirectory = "patterns";
  std::vector<uint8_t> only;  // empty: every pattern of the directory
  std::string input = "default";  // default, device:NAME, file:PATH[,loop], - (raw 16-bit samples at 6144 Hz)
  std::string audioDriver;        // SDL's audio driver; empty: SDL's own choice
  std::string detector = "slope";
  std::optional<double> threshold;  // empty: the detector's own default
  int sensitivity = 5;              // the spectral detector's: 0 (fewest false alarms) .. 10 (the faintest)
  std::map<uint8_t, PatternChoice> patterns;  // per pattern, over the two above
  uint16_t durationBlocks = 72;
  double mergeGapSeconds = 6.0;

  std::string journal = "orvanne-listen.jsonl";
  uint64_t journalBytes = 8u << 20;
  std::size_t queueLimit = 10000;

  std::string mqtt;  // mqtt[s]://[user@]host[:port]/prefix
  std::string mqttPasswordFile;
  std::string mqttCaFile;
  std::string mqttClientId;
  bool mqttDiscovery = true;
  std::string mqttDiscoveryPrefix = "homeassistant";
  double mqttLevelsSeconds = 0.0;  // 0: no level topic

  std::string exec;
  double execTimeoutSeconds = 10.0;
  unsigned execConcurrency = 2;

  std::string clips;
  double clipBeforeSeconds = 3.0;
  double clipAfterSeconds = 2.0;
  uint64_t clipsBytes = 100u << 20;
  double clipsDays = 30.0;

  std::string config;
  bool watchPatterns = true;
};

struct Command {
  ListenSettings settings;
  bool help = false;
  bool version = false;
  bool listDevices = false;
  // The command line's own settings, kept to be laid over the config file again when it is reloaded.
  std::vector<std::pair<std::string, std::string>> given;
};

struct Parsed {
  bool ok = false;
  int status = 0;
  std::string error;
  Command command;
};

// The command line, then the config file it names (--config), with the command line over it.
Parsed parseCommand(const std::vector<std::string>& arguments);

// The config file again with the command line's settings over it, for a reload.
Parsed reloadSettings(const Command& command);

// The text of --help.
std::string usageText();

}  // namespace listening
