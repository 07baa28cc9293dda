/*
 * Turns a command line and an optional TOML file into one checked ListenSettings, or into an error
 * text with an exit status. A single table from settingSpecs drives the option parser, the config
 * file reader and the usage text. Values from either source travel as text through applySetting,
 * so both meet the same checks. An apply function returns an empty string on success and otherwise
 * the form it expected. parseCommand gathers the command line's values, and settle then applies
 * defaults, file and command line in that order, for a start as for a reload.
 */
#include "listen/listen_settings.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>
#include <sstream>
#include <toml++/toml.h>

#include "listen/exit_status.hpp"

namespace listening {

namespace {

using Apply = std::function<std::string(ListenSettings&, const std::string&)>;

// One row of the table. A new setting takes a field in ListenSettings and a row here; parsing,
// config file and usage text follow.
struct SettingSpec {
  const char* name;
  const char* value;  // how the value looks, for the usage text
  const char* help;
  // Stores the value and returns an empty string, or returns what was expected instead, worded to
  // fit before " expected" in applySetting.
  Apply apply;
  // True where repetitions add to one another, as with "29" and then "3:0.8" for threshold;
  // otherwise the last value on the command line holds.
  bool repeats = false;
};

// The whole text as one number, nothing before or after it.
template <typename Number>
std::optional<Number> parseAs(const std::string& text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // "12x" stops at the x, short of the end, and is refused; so are an empty text and a number too
  // large for the type.
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> parseNumber(const std::string& text) { return parseAs<double>(text); }
std::optional<uint64_t> parseWhole(const std::string& text) { return parseAs<uint64_t>(text); }

// The range is checked while the value is still 64 bits wide: after the cast 256 would be 0 and
// 257 would pass as 1.
std::optional<uint8_t> parsePatternNumber(const std::string& text) {
  const auto n = parseWhole(text);
  if (!n || *n < 1 || *n > 255) return std::nullopt;
  return static_cast<uint8_t>(*n);
}

// A size with an optional K, M or G (powers of 1024).
std::optional<uint64_t> parseBytes(std::string text) {
  uint64_t scale = 1;
  if (!text.empty()) {
    const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    const uint64_t scales[] = {1u << 10, 1u << 20, 1u << 30};
    // The letter's place in KMG is also the index of its scale: "8M" finds 1, which gives 8 *
    // 1048576 = 8388608.
    const std::size_t at = std::string_view("KMG").find(unit);
    if (at != std::string_view::npos) {
      scale = scales[at];
      text.pop_back();
    }
  }
  const auto n = parseWhole(text);
  if (!n) return std::nullopt;
  return *n * scale;
}

Apply text(std::string ListenSettings::*field) {
  return [field](ListenSettings& s, const std::string& v) {
    s.*field = v;
    return std::string();
  };
}

// Makes an Apply for a number between least and most, both included. clips-days uses it too, with
// days as the unit.
Apply seconds(double ListenSettings::*field, double least, double most) {
  return [=](ListenSettings& s, const std::string& v) {
    const auto n = parseNumber(v);
    if (!n || *n < least || *n > most) return "a number from " + std::to_string(least) + " to " + std::to_string(most);
    s.*field = *n;
    return std::string();
  };
}

// The limit is compared after scaling: with least 4096 for journal-size, "4K" is 4096 and passes
// while "3K" is 3072 and fails.
Apply bytes(uint64_t ListenSettings::*field, uint64_t least) {
  return [=](ListenSettings& s, const std::string& v) {
    const auto n = parseBytes(v);
    if (!n || *n < least) return std::string("a size in bytes (K, M or G may follow), at least ") + std::to_string(least);
    s.*field = *n;
    return std::string();
  };
}

// The words are matched exactly, in lower case. tomlScalar turns a TOML boolean into yes or no,
// which this accepts.
Apply yesNo(bool ListenSettings::*field) {
  return [field](ListenSettings& s, const std::string& v) {
    if (v == "yes" || v == "true" || v == "on") {
      s.*field = true;
    } else if (v == "no" || v == "false" || v == "off") {
      s.*field = false;
    } else {
      return std::string("yes or no");
    }
    return std::string();
  };
}

// "VALUE" for every pattern, or "N:VALUE" for pattern N alone.
std::string perPattern(ListenSettings& s, const std::string& v,
                       const std::function<std::string(std::optional<uint8_t>, const std::string&)>& set) {
  // The first colon separates number and value: "3:0.8" calls set with 3 and "0.8", a plain "29"
  // calls it with no number.
  const std::size_t colon = v.find(':');
  if (colon == std::string::npos) return set(std::nullopt, v);
  const auto n = parsePatternNumber(v.substr(0, colon));
  if (!n) return "a pattern number 1..255 before the colon";
  (void)s;
  return set(n, v.substr(colon + 1));
}

std::string applyThreshold(ListenSettings& s, const std::string& v) {
  return perPattern(s, v, [&](std::optional<uint8_t> n, const std::string& value) {
    const auto t = parseNumber(value);
    // The upper end is not checked here: it depends on the detector, which a later setting may
    // still change.
    if (!t || *t < 0) return std::string("a threshold (a number, 0 or more), or N:THRESHOLD for pattern N");
    if (n) {
      // Indexing creates the pattern's entry if there is none and leaves its detector as it was,
      // so threshold and detector can come in either order.
      s.patterns[*n].threshold = *t;
    } else {
      s.threshold = *t;
    }
    return std::string();
  });
}

std::string applyDetector(ListenSettings& s, const std::string& v) {
  return perPattern(s, v, [&](std::optional<uint8_t> n, const std::string& value) {
    if (value != "slope" && value != "spectral") return std::string("slope or spectral, or N:DETECTOR for pattern N");
    if (n) {
      s.patterns[*n].detector = value;
    } else {
      s.detector = value;
    }
    return std::string();
  });
}

// Appends to the list, so "3,7" and a later "9" give 3, 7, 9, and duplicates stay in. An empty
// item, as in "3,,7", is refused. Numbers before a bad item are already stored, but settle drops
// the whole settings on an error.
std::string applyOnly(ListenSettings& s, const std::string& v) {
  std::stringstream list(v);
  std::string item;
  while (std::getline(list, item, ',')) {
    const auto n = parsePatternNumber(item);
    if (!n) return std::string("pattern numbers 1..255, separated by commas");
    s.only.push_back(*n);
  }
  return std::string();
}

std::string applyDuration(ListenSettings& s, const std::string& v) {
  if (v != "72" && v != "60" && v != "48") return std::string("72, 60 or 48 blocks");
  s.durationBlocks = static_cast<uint16_t>(std::stoi(v));
  return std::string();
}

std::string applySensitivity(ListenSettings& s, const std::string& v) {
  const auto n = parseWhole(v);
  if (!n || *n > 10) return std::string("a whole number from 0 to 10");
  s.sensitivity = static_cast<int>(*n);
  return std::string();
}

std::string applyQueue(ListenSettings& s, const std::string& v) {
  const auto n = parseWhole(v);
  if (!n || *n < 1 || *n > 1000000) return std::string("a number of events from 1 to 1000000");
  s.queueLimit = static_cast<std::size_t>(*n);
  return std::string();
}

std::string applyConcurrency(ListenSettings& s, const std::string& v) {
  const auto n = parseWhole(v);
  if (!n || *n < 1 || *n > 64) return std::string("a number of commands from 1 to 64");
  s.execConcurrency = static_cast<unsigned>(*n);
  return std::string();
}

// The table is built once, on the first call, and stays in place until the program ends, so
// findSpec may hand out pointers into it. Its order is that of the usage text.
const std::vector<SettingSpec>& settingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"patterns", "DIR", "the directory of the pattern files pattNNN.wav (default: patterns)",
       text(&ListenSettings::patternsDirectory)},
      {"only", "N,N,...", "compare only these patterns (default: every pattern of the directory)", applyOnly, true},
      {"input", "SOURCE",
       "default (the system's capture device), device:NAME, file:PATH[,loop] (played at its own pace), or - "
       "(raw 16-bit mono samples at 6144 Hz on standard input) (default: default)",
       text(&ListenSettings::input)},
      {"audio-driver", "NAME", "SDL's audio driver, e.g. pulseaudio or alsa (default: SDL's choice)",
       text(&ListenSettings::audioDriver)},
      {"detector", "[N:]NAME", "slope or spectral, for every pattern or for pattern N (default: slope)", applyDetector,
       true},
      {"threshold", "[N:]VALUE",
       "the score an event needs, for every pattern or for pattern N (default: 29 for slope, 0..54; for spectral, "
       "0..1, the one it derives from each pattern)",
       applyThreshold, true},
      {"sensitivity", "0..10",
       "the spectral detector's thresholds together: 0 fewest false alarms, 10 the faintest sounds (default: 5)",
       applySensitivity},
      {"duration", "BLOCKS", "the slope detector's comparison length: 72, 60 or 48 blocks (default: 72)",
       applyDuration},
      {"merge-gap", "SECONDS", "detections closer than this make one event (default: 6)",
       seconds(&ListenSettings::mergeGapSeconds, 0.0, 3600.0)},
      {"journal", "FILE", "the journal of events, kept across restarts (default: orvanne-listen.jsonl)",
       text(&ListenSettings::journal)},
      {"journal-size", "BYTES", "the journal's size before it starts afresh, the last one kept as FILE.1 (default: 8M)",
       bytes(&ListenSettings::journalBytes, 4096)},
      {"queue", "EVENTS", "events kept for the broker while it is away, the oldest dropped beyond (default: 10000)",
       applyQueue},
      {"mqtt", "URL", "publish to mqtt[s]://[USER@]HOST[:PORT]/PREFIX (default: no MQTT)", text(&ListenSettings::mqtt)},
      {"mqtt-password-file", "FILE",
       "the broker password's file (else the environment's ORVANNE_MQTT_PASSWORD; never on the command line)",
       text(&ListenSettings::mqttPasswordFile)},
      {"mqtt-ca", "FILE", "the certificate authority for mqtts:// (default: the system's)",
       text(&ListenSettings::mqttCaFile)},
      {"mqtt-client-id", "ID", "the MQTT client id (default: orvanne-listen-PREFIX)",
       text(&ListenSettings::mqttClientId)},
      {"mqtt-discovery", "yes|no", "publish Home Assistant discovery configs (default: yes)",
       yesNo(&ListenSettings::mqttDiscovery)},
      {"mqtt-discovery-prefix", "PREFIX", "the discovery topics' prefix (default: homeassistant)",
       text(&ListenSettings::mqttDiscoveryPrefix)},
      {"mqtt-levels", "SECONDS", "publish each pattern's highest score every SECONDS, for tuning (default: 0, off)",
       seconds(&ListenSettings::mqttLevelsSeconds, 0.0, 3600.0)},
      {"exec", "PROGRAM", "run PROGRAM (no shell) for each event, the event in its environment and on its input",
       text(&ListenSettings::exec)},
      {"exec-timeout", "SECONDS", "a command still running after this is killed (default: 10)",
       seconds(&ListenSettings::execTimeoutSeconds, 0.1, 86400.0)},
      {"exec-concurrency", "N", "commands run at once at most; further events wait (default: 2)", applyConcurrency},
      {"clips", "DIR", "keep a WAV clip of each event in DIR (default: no clips)", text(&ListenSettings::clips)},
      {"clip-before", "SECONDS", "sound kept from before the event's start (default: 3)",
       seconds(&ListenSettings::clipBeforeSeconds, 0.0, 60.0)},
      {"clip-after", "SECONDS", "sound kept after the detection (default: 2)",
       seconds(&ListenSettings::clipAfterSeconds, 0.0, 60.0)},
      {"clips-size", "BYTES", "the clips directory's size limit, the oldest removed beyond (default: 100M)",
       bytes(&ListenSettings::clipsBytes, 0)},
      {"clips-days", "DAYS", "clips older than this are removed (default: 30)",
       seconds(&ListenSettings::clipsDays, 0.0, 36500.0)},
      {"watch-patterns", "yes|no", "reload when a pattern file is added, changed or removed (default: yes)",
       yesNo(&ListenSettings::watchPatterns)},
  };
  return specs;
}

const SettingSpec* findSpec(const std::string& name) {
  for (const SettingSpec& spec : settingSpecs()) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

// The problem in the words of where the setting came from: "--NAME=VALUE: ..." or "NAME = VALUE: ...".
std::string applySetting(ListenSettings& settings, const std::string& name, const std::string& value,
                         bool commandLine) {
  // The command line's names were already matched by the parser, so an unknown one comes from the
  // config file.
  const SettingSpec* spec = findSpec(name);
  if (spec == nullptr) return "unknown setting " + name;
  const std::string problem = spec->apply(settings, value);
  if (problem.empty()) return problem;
  // A sensitivity of 11 gives "--sensitivity=11: a whole number from 0 to 10 expected" for the
  // command line; for the file the same text follows sensitivity = "11".
  return (commandLine ? "--" + name + "=" + value : name + " = \"" + value + "\"") + ": " + problem + " expected";
}

// Writes a TOML value as the text the command line would carry, so that the same apply functions
// can check it. ok is false for tables, arrays and dates, and the returned text then means
// nothing.
std::string tomlScalar(const toml::node& node, bool& ok) {
  ok = true;
  if (const auto* s = node.as_string()) return s->get();
  if (const auto* i = node.as_integer()) return std::to_string(i->get());
  if (const auto* f = node.as_floating_point()) {
    std::ostringstream out;
    // A stream drops needless zeros: 72.0 becomes "72", which applyDuration accepts; to_string
    // would write "72.000000".
    out << f->get();
    return out.str();
  }
  if (const auto* b = node.as_boolean()) return b->get() ? "yes" : "no";
  ok = false;
  return {};
}

// Applies one key's value, or each item of an array in turn up to the first problem. An array of
// thresholds thus works like repeated options, and for a setting with one value its last item
// holds. patternPrefix is "3:" inside [pattern.3] and empty at the top level.
std::string applyTomlValue(ListenSettings& settings, const std::string& name, const toml::node& node,
                           const std::string& patternPrefix) {
  const auto one = [&](const toml::node& item) {
    bool ok = false;
    const std::string value = tomlScalar(item, ok);
    if (!ok) return name + ": a string, number or yes/no expected";
    return applySetting(settings, name, patternPrefix + value, false);
  };
  if (const auto* array = node.as_array()) {
    for (const toml::node& item : *array) {
      const std::string problem = one(item);
      if (!problem.empty()) return problem;
    }
    // An empty array changes nothing and is no error.
    return {};
  }
  return one(node);
}

// The file's settings: NAME = VALUE at the top, [pattern.N] tables for one pattern's threshold and detector.
std::string applyConfigFile(ListenSettings& settings, const std::string& path, int& status) {
  toml::table table;
  try {
    table = toml::parse_file(path);
  } catch (const toml::parse_error& error) {
    status = configStatus;
    std::ostringstream out;
    out << "config file " << path;
    if (error.source().begin.line != 0) out << " line " << error.source().begin.line;
    out << ": " << error.description();
    return out.str();
  }
  for (const auto& [key, node] : table) {
    const std::string name(key.str());
    if (name == "pattern" && node.is_table()) {
      for (const auto& [number, entry] : *node.as_table()) {
        const auto n = parsePatternNumber(std::string(number.str()));
        if (!n || !entry.is_table()) {
          status = configStatus;
          return "config file " + path + ": [pattern." + std::string(number.str()) +
                 "] needs a pattern number 1..255 and a table";
        }
        for (const auto& [inner, value] : *entry.as_table()) {
          const std::string innerName(inner.str());
          // Checked here because applySetting would take the name of any setting, and a text field
          // would then store the value with its "3:" in front.
          if (innerName != "threshold" && innerName != "detector") {
            status = configStatus;
            return "config file " + path + ": [pattern." + std::to_string(*n) + "] takes threshold and detector";
          }
          // threshold = 0.8 under [pattern.3] becomes "3:0.8", the form perPattern splits.
          const std::string problem = applyTomlValue(settings, innerName, value, std::to_string(*n) + ":");
          if (!problem.empty()) {
            status = configStatus;
            return "config file " + path + ": " + problem;
          }
        }
      }
      continue;
    }
    // The file to read is chosen before any of it is applied, so a name found here could not take
    // effect.
    if (name == "config") {
      status = configStatus;
      return "config file " + path + ": a config file cannot name another";
    }
    const std::string problem = applyTomlValue(settings, name, node, "");
    if (!problem.empty()) {
      status = configStatus;
      return "config file " + path + ": " + problem;
    }
  }
  return {};
}

// Starts from fresh defaults each time, so a line deleted from the config file loses its effect on
// a reload. Only the config path is carried over from the command's settings. On a problem the
// half-filled settings are dropped and ok stays false.
Parsed settle(Command command) {
  Parsed parsed;
  ListenSettings settings;
  settings.config = command.settings.config;
  if (!settings.config.empty()) {
    int status = configStatus;
    const std::string problem = applyConfigFile(settings, settings.config, status);
    if (!problem.empty()) {
      parsed.status = status;
      parsed.error = problem;
      return parsed;
    }
  }
  // Runs after the file and in the order given: a threshold of 29 in the file and --threshold=20
  // leave 20.
  for (const auto& [name, value] : command.given) {
    const std::string problem = applySetting(settings, name, value, true);
    if (!problem.empty()) {
      parsed.status = usageStatus;
      parsed.error = problem;
      return parsed;
    }
  }
  command.settings = std::move(settings);
  parsed.ok = true;
  parsed.command = std::move(command);
  return parsed;
}

}  // namespace

// CLI11 only checks the options' names and gathers their values as text; the values are checked by
// settle, in the order kept in given.
Parsed parseCommand(const std::vector<std::string>& arguments) {
  CLI::App app("orvanne-listen");
  // Removes CLI11's own help option, which would end the parsing with an exception, and frees the
  // name for the plain flag below.
  app.set_help_flag();
  app.allow_extras(false);
  Command command;
  app.add_flag("--help", command.help);
  app.add_flag("--version", command.version);
  app.add_flag("--list-devices", command.listDevices);
  app.add_option("--config", command.settings.config);
  std::vector<std::pair<std::string, std::vector<std::string>>> values;
  // add_option keeps a reference to each inner vector, so the outer one must not reallocate while
  // it grows.
  values.reserve(settingSpecs().size());
  for (const SettingSpec& spec : settingSpecs()) {
    values.emplace_back(spec.name, std::vector<std::string>());
    CLI::Option* option = app.add_option(std::string("--") + spec.name, values.back().second);
    if (!spec.repeats) option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // One value per occurrence: in "--only 3 7" the 7 is left over and refused instead of being
    // taken as a second value.
    option->allow_extra_args(false);
  }
  Parsed parsed;
  // CLI11 expects a vector of arguments last first and takes them from its back.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    parsed.status = usageStatus;
    parsed.error = error.what();
    return parsed;
  }
  // The command line's order is kept, so that a later repetition wins.
  for (const std::string& argument : arguments) {
    // A value written as a separate word, as in "--only 3", has no dashes and is skipped; it is
    // already in values.
    if (argument.rfind("--", 0) != 0) continue;
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    for (auto& [specName, given] : values) {
      // Each occurrence takes the oldest value left for its name: --threshold=29 --queue=50
      // --threshold=3:0.8 gives threshold 29, queue 50, threshold 3:0.8. Flags and --config are
      // not in values and add nothing.
      if (specName == name && !given.empty()) {
        command.given.emplace_back(name, given.front());
        given.erase(given.begin());
      }
    }
  }
  return settle(std::move(command));
}

// Works on a copy, so the caller's command is unchanged and can stay in use if the new file has an
// error.
Parsed reloadSettings(const Command& command) { return settle(command); }

std::string usageText() {
  std::string text =
      "Usage: orvanne-listen [OPTION]...\n"
      "Listens to a capture device or a sound file for the sounds recorded as pattern files and reports each\n"
      "event on standard output and in a journal, and to MQTT, a command and a clip when asked to.\n"
      "\n"
      "  --config=FILE  settings from a TOML file: NAME = VALUE for each option below, [pattern.N] tables for one\n"
      "                 pattern's threshold and detector; options given here win over the file's\n";
  for (const SettingSpec& spec : settingSpecs()) {
    text += "  --" + std::string(spec.name) + "=" + spec.value + "  " + spec.help + "\n";
  }
  text +=
      "  --list-devices  print the capture devices' names and exit\n"
      "  --version       print the version and exit\n"
      "  --help          print this text and exit\n"
      "\n"
      "Exit status: 0 stopped (SIGTERM, SIGINT, or the input file ended), 64 bad option, 66 no usable pattern,\n"
      "69 no such capture device or input file, 70 internal failure, 73 journal or clips not writable,\n"
      "77 the broker refused the login, 78 bad config file. SIGHUP reloads the config file and the patterns.\n";
  return text;
}

}  // namespace listening
