// The listener's settings: the config file and the command line take the same names, the command line wins,
// [pattern.N] tables set one pattern, and every kind of mistake is named with its place and a status.

#include <gtest/gtest.h>

#include <fstream>

#include "listen/exit_status.hpp"
#include "listen/listen_settings.hpp"
#include "scan/scan_fixtures.hpp"

namespace listening {
namespace {

TEST(ListenSettings, TheCommandLineWinsOverTheConfigFile) {
  scan::testing::ScratchDirectory scratch;
  const std::string config = scratch.file("listen.toml");
  std::ofstream(config) << "patterns = \"/srv/patterns\"\nthreshold = 31\nmqtt-levels = 2.5\nclips = \"/tmp/c\"\n"
                           "only = [3, 7]\nmqtt-discovery = false\n"
                           "[pattern.7]\nthreshold = 40\ndetector = \"spectral\"\n";
  const Parsed parsed = parseCommand({"--config=" + config, "--threshold=33", "--clips", "/var/clips"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const ListenSettings& s = parsed.command.settings;
  EXPECT_EQ(s.patternsDirectory, "/srv/patterns");
  EXPECT_EQ(s.threshold, 33.0);
  EXPECT_EQ(s.clips, "/var/clips");
  EXPECT_EQ(s.mqttLevelsSeconds, 2.5);
  EXPECT_FALSE(s.mqttDiscovery);
  EXPECT_EQ(s.only, (std::vector<uint8_t>{3, 7}));
  ASSERT_EQ(s.patterns.count(7), 1u);
  EXPECT_EQ(s.patterns.at(7).threshold, 40.0);
  EXPECT_EQ(s.patterns.at(7).detector, "spectral");

  // A reload reads the file again and lays the same command line over it.
  std::ofstream(config) << "threshold = 20\nclips = \"/tmp/other\"\nexec = \"/usr/bin/true\"\n";
  const Parsed again = reloadSettings(parsed.command);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.command.settings.threshold, 33.0);
  EXPECT_EQ(again.command.settings.clips, "/var/clips");
  EXPECT_EQ(again.command.settings.exec, "/usr/bin/true");
  EXPECT_TRUE(again.command.settings.patterns.empty());
}

TEST(ListenSettings, MistakesAreNamedWithAStatus) {
  scan::testing::ScratchDirectory scratch;
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(scratch.file(name)) << text;
    return "--config=" + scratch.file(name);
  };
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"--threshold=high"}, usageStatus, "--threshold=high: a threshold"},
      {{"--volume=3"}, usageStatus, "--volume"},
      {{"--only=3,300"}, usageStatus, "pattern numbers 1..255"},
      {{"--duration=50"}, usageStatus, "72, 60 or 48"},
      {{"--config=" + scratch.file("absent.toml")}, configStatus, "absent.toml"},
      {{write("broken.toml", "threshold = 29\nclips = [\n")}, configStatus, "line"},
      {{write("unknown.toml", "colour = \"red\"\n")}, configStatus, "unknown setting colour"},
      {{write("wrong.toml", "exec-timeout = \"soon\"\n")}, configStatus, "exec-timeout = \"soon\""},
      {{write("pattern.toml", "[pattern.300]\nthreshold = 3\n")}, configStatus, "[pattern.300]"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parseCommand(c.arguments);
    EXPECT_FALSE(parsed.ok) << c.arguments.front();
    EXPECT_EQ(parsed.status, c.status) << c.arguments.front();
    EXPECT_NE(parsed.error.find(c.said), std::string::npos) << c.arguments.front() << ": " << parsed.error;
  }
}

TEST(ListenSettings, TheUsageNamesEverySetting) {
  // Each setting's name appears as an option, so the text, the file and the command line cannot drift apart.
  const std::string usage = usageText();
  for (const std::string name : {"patterns", "input", "mqtt", "mqtt-password-file", "exec", "clips", "journal"}) {
    EXPECT_NE(usage.find("--" + name + "="), std::string::npos) << name;
    EXPECT_TRUE(parseCommand({"--" + name + "=x"}).ok || name == "input") << name;
  }
}

}  // namespace
}  // namespace listening
