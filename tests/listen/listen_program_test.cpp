// Whole runs of the real orvanne-listen on recordings played at their own pace: the events on standard output
// and in the journal with every field, ids going on across runs, and each kind of bad start with its status.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>

#include "listen/exit_status.hpp"
#include "listen/listen_scene.hpp"

namespace listening {
namespace {

using testing::Burst;
using testing::eventLines;
using testing::readFile;
using testing::ListenScene;
using namespace std::chrono_literals;

// Takes hours, minutes and seconds from fixed places in a time such as
// 2001-02-03T04:05:06.789+00:00: characters 11, 14 and 17, the last with its milliseconds. The
// date is not read, so both times have to lie on the same day. The result is negative when the
// second time is the earlier one.
double secondsBetween(const std::string& from, const std::string& to) {
  // Both in the same offset: the clock time's seconds are enough within a minute or two.
  const auto seconds = [](const std::string& t) {
    return std::stod(t.substr(11, 2)) * 3600 + std::stod(t.substr(14, 2)) * 60 + std::stod(t.substr(17, 6));
  };
  return seconds(to) - seconds(from);
}

TEST(ListenProgram, EventsGoToStandardOutputAndTheJournalWithEveryField) {
  ListenScene scene;
  // Each pair is a pattern and the block, counted from zero, that completes its sound. A sound
  // lasts 3.0 s or 72 blocks, so the first fills blocks 9 to 80 and the second 89 to 160, without
  // overlap.
  const std::string input = scene.recording("two.wav", 170, {{3, 80}, {7, 160}});
  auto run = scene.start({"--input=file:" + input});
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  const std::vector<std::string> lines = eventLines(run->out());
  ASSERT_EQ(lines.size(), 2u) << run->out() << run->err();
  EXPECT_NE(run->err().find("pattern 005 is not acceptable"), std::string::npos) << run->err();

  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  const uint8_t patterns[] = {3, 7};
  const char* remarks[] = {"Doorbell", "Дым"};
  for (std::size_t i = 0; i < 2; ++i) {
    const nlohmann::json event = nlohmann::json::parse(lines[i]);
    // Ids start at 1 in a fresh scene.
    EXPECT_EQ(event["id"], i + 1);
    EXPECT_EQ(event["pattern"], patterns[i]);
    EXPECT_EQ(event["remark"], remarks[i]);
    EXPECT_EQ(event["detector"], "slope");
    EXPECT_GE(event["score"].get<double>(), 29.0);
    // No threshold is given, so this is the slope detector's default.
    EXPECT_EQ(event["threshold"], 29.0);
    // Without --clips the field is still there, but null.
    EXPECT_TRUE(event["clip"].is_null());
    EXPECT_EQ(event["event_type"], "detected");
    for (const char* field : {"start", "peak", "end"}) {
      EXPECT_TRUE(std::regex_match(event[field].get<std::string>(), iso)) << event[field];
    }
    // The sound began a pattern's length (3.0 s) before the block that heard it whole.
    EXPECT_NEAR(secondsBetween(event["start"], event["peak"]), 3.0, 0.05) << lines[i];
    // The end may fall on the peak itself, so only the order is checked.
    EXPECT_GE(secondsBetween(event["peak"], event["end"]), 0.0);
  }
  // The bursts end 80 blocks apart.
  EXPECT_NEAR(secondsBetween(nlohmann::json::parse(lines[0])["peak"], nlohmann::json::parse(lines[1])["peak"]),
              80.0 / 24, 0.15);
  // The journal holds the same lines, character for character, in the same order.
  EXPECT_EQ(eventLines(readFile(scene.file("journal.jsonl"))), lines);

  // The next run's events take the next ids.
  const std::string again = scene.recording("one.wav", 90, {{7, 80}});
  // The run shares the scene and so the journal, from which the ids go on: 1 and 2 are taken, this
  // one is 3.
  run = scene.start({"--input=file:" + again});
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  ASSERT_EQ(eventLines(run->out()).size(), 1u) << run->out();
  EXPECT_EQ(nlohmann::json::parse(eventLines(run->out())[0])["id"], 3);
  EXPECT_EQ(eventLines(readFile(scene.file("journal.jsonl"))).size(), 3u);
}

TEST(ListenProgram, ABadStartIsSaidWithItsStatus) {
  ListenScene scene;
  const std::string input = scene.recording("short.wav", 30, {});
  // An existing but empty directory, a plain file where a directory is wanted, and a .wav without
  // sound give three different refusals. The directory "absent" is never made, so a journal inside
  // it cannot be created.
  std::filesystem::create_directories(scene.file("empty"));
  std::ofstream(scene.file("plain")) << "not a directory";
  std::ofstream(scene.file("noise.wav")) << "not a sound file";
  // One bad start: the arguments that spoil it, the status expected, and words that standard error
  // has to contain.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"--patterns=" + scene.file("absent")}, noPatternsStatus, "does not exist"},
      {{"--patterns=" + scene.file("plain")}, noPatternsStatus, "is not a directory"},
      {{"--patterns=" + scene.file("empty")}, noPatternsStatus, "no acceptable pattern"},
      {{"--input=file:" + scene.file("noise.wav")}, noDeviceStatus, "noise.wav"},
      {{"--input=microphone"}, noDeviceStatus, "--input=microphone"},
      {{"--journal=" + scene.file("absent/journal.jsonl")}, cannotCreateStatus, "cannot write the journal"},
      {{"--threshold=-1"}, usageStatus, "--threshold=-1"},
      {{"--config=" + scene.file("absent.toml")}, configStatus, "absent.toml"},
  };
  for (const Case& c : cases) {
    // The good input comes first and the case's arguments after it, so a case with its own --input
    // relies on the later one taking effect.
    std::vector<std::string> arguments{"--input=file:" + input};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    auto run = scene.start(arguments);
    EXPECT_EQ(run->wait(20s), c.status) << c.arguments.front() << ": " << run->err();
    EXPECT_NE(run->err().find(c.said), std::string::npos) << c.arguments.front() << ": " << run->err();
    // Standard output is for events alone, so a refused start has to leave it empty.
    EXPECT_EQ(run->out(), "") << c.arguments.front();
  }
}

TEST(ListenProgram, TheConfigFileSetsEachPattern) {
  ListenScene scene;
  const std::string input = scene.recording("two.wav", 170, {{3, 80}, {7, 160}});
  // The input comes from the file as well, as the command line names only the config. The general
  // threshold of 27 holds for patterns without a table of their own; pattern 3 has 99, which its
  // burst does not reach. The temporary stream closes here, before the listener reads the file.
  std::ofstream(scene.file("listen.toml")) << "input = \"file:" << input << "\"\nthreshold = 27\n[pattern.3]\nthreshold = 99\n";
  auto run = scene.start({"--config=" + scene.file("listen.toml")});
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  const std::vector<std::string> lines = eventLines(run->out());
  // Both sounds are played, but only pattern 7 passes its threshold.
  ASSERT_EQ(lines.size(), 1u) << run->out();
  EXPECT_EQ(nlohmann::json::parse(lines[0])["pattern"], 7);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["threshold"], 27.0);
}

}  // namespace
}  // namespace listening

namespace listening {
namespace {

TEST(ListenProgram, TheSpectralDetectorHearsEachPatternByItsOwnThreshold) {
  ListenScene scene(true);
  const std::string input = scene.recording("two.wav", 170, {{3, 80}, {9, 160}});
  // The plain --detector is the choice for all patterns and 3:slope the exception for one, so a
  // single run shows both detectors at work.
  auto run = scene.start({"--input=file:" + input, "--detector=spectral", "--detector=3:slope", "--only=3,9"});
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  const std::vector<std::string> lines = eventLines(run->out());
  ASSERT_EQ(lines.size(), 2u) << run->out() << run->err();
  // Events come in the order of the sounds: pattern 3 at block 80, pattern 9 at block 160.
  const nlohmann::json slope = nlohmann::json::parse(lines[0]);
  const nlohmann::json spectral = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(slope["pattern"], 3);
  EXPECT_EQ(slope["detector"], "slope");
  EXPECT_EQ(spectral["pattern"], 9);
  EXPECT_EQ(spectral["detector"], "spectral");
  // The spectral threshold belongs to the pattern, so the test checks its range and not a fixed
  // number. Its scale differs from the slope detector's, where 29 is the default.
  EXPECT_GT(spectral["threshold"].get<double>(), 0.0);
  EXPECT_LT(spectral["threshold"].get<double>(), 1.0);
  EXPECT_GE(spectral["score"].get<double>(), spectral["threshold"].get<double>());
}

}  // namespace
}  // namespace listening

namespace listening {
namespace {

TEST(ListenProgram, RawSamplesOnStandardInputAreHeardUntilTheyEnd) {
  ListenScene scene;
  const scan::testing::Samples samples = scene.samples(100, {{7, 80}});
  std::string raw;
  for (const int16_t s : samples) {
    // Samples go out as signed 16-bit values, low byte first: -2 is 0xFFFE and becomes FE FF. The
    // masks keep one byte each, also for negative samples, whose sign the shift carries along.
    raw.push_back(static_cast<char>(s & 0xFF));
    raw.push_back(static_cast<char>((s >> 8) & 0xFF));
  }
  // The empty braces add nothing to the environment; the last argument is what the listener reads
  // as its standard input. The end of that input ends the run with the ordinary stopped status.
  auto run = scene.start({"--input=-"}, {}, raw);
  ASSERT_EQ(run->wait(20s), stoppedStatus) << run->err();
  const std::vector<std::string> lines = eventLines(run->out());
  ASSERT_EQ(lines.size(), 1u) << run->out() << run->err();
  EXPECT_EQ(nlohmann::json::parse(lines[0])["pattern"], 7);
  // 100 blocks of 256 are 25600 samples, 4.17 s at 6144 a second, reported as 4 s. No sample lost
  // means the whole input was taken in.
  EXPECT_NE(run->err().find("stopped after 4 s of sound; 0 samples lost"), std::string::npos) << run->err();
}

}  // namespace
}  // namespace listening
