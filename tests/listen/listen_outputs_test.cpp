// The listener's command and clips in whole runs: a slow command stopped at its timeout and a failing one,
// each with the event in its environment and on its input and its status and standard error logged; a clip
// holding exactly the sound around the event; the clips directory kept within its limits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>

#include "listen/clip_keeper.hpp"
#include "listen/exit_status.hpp"
#include "listen/listen_scene.hpp"
#include "platform/host/sound_file.hpp"

namespace listening {
namespace {

using testing::eventLines;
using testing::readFile;
using testing::ListenScene;
using namespace std::chrono_literals;

// Writes the body under a /bin/sh line in the scene's directory and returns the path, ready for
// --exec. The mode gives it the execute bit, without which the system would not run it as a
// program.
std::string script(const ListenScene& scene, const std::string& name, const std::string& body) {
  const std::string path = scene.file(name);
  // The stream is a temporary, so the file is flushed and closed when this statement ends. A
  // script still open for writing can be refused when it is started.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(ListenOutputs, ASlowCommandIsStoppedAndAFailingOneLoggedWithTheEventInBoth) {
  ListenScene scene;
  // The script leaves its input and variables in files named by event id, so each run can be
  // checked apart. The form ${ORVANNE_MQTT_PASSWORD-none} prints none only when the variable is
  // unset; an empty one would print nothing. The line on standard error comes before the sleep, so
  // it is already written when the timeout strikes.
  const std::string slow = script(scene, "slow.sh",
                                  "cat > \"event-$ORVANNE_EVENT_ID.stdin\"\n"
                                  "printf '%s|%s|%s|%s' \"$ORVANNE_PATTERN\" \"$ORVANNE_REMARK\" \"$ORVANNE_DETECTOR\" "
                                  "\"${ORVANNE_MQTT_PASSWORD-none}\" > \"event-$ORVANNE_EVENT_ID.env\"\n"
                                  "echo taking my time >&2\nsleep 30\n");
  const std::string input = scene.recording("two.wav", 170, {{3, 80}, {7, 160}});
  // The listener itself gets the password, which is what makes the none in the .env files a proof
  // that it is withheld from commands. With 24 blocks a second the events come 80 / 24 = 3.3 s
  // apart, so the first command's one second is over before the second event needs the single
  // slot.
  auto run = scene.start({"--input=file:" + input, "--exec=" + slow, "--exec-timeout=1", "--exec-concurrency=1"},
                         {{"ORVANNE_MQTT_PASSWORD", "secret"}});
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  const std::vector<std::string> lines = eventLines(run->out());
  ASSERT_EQ(lines.size(), 2u) << run->out() << run->err();
  // The command's input is the event's line as standard output has it, closed by a newline.
  EXPECT_EQ(readFile(scene.file("event-1.stdin")), lines[0] + "\n");
  EXPECT_EQ(readFile(scene.file("event-1.env")), "3|Doorbell|slope|none");
  EXPECT_EQ(readFile(scene.file("event-2.env")), "7|Дым|slope|none");
  for (const char* id : {"1", "2"}) {
    EXPECT_NE(run->err().find(std::string("exec: ") + slow + " for event " + id +
                              ": still running after 1.00 s; stopped; its standard error: taking my time"),
              std::string::npos)
        << run->err();
  }

  const std::string failing = script(scene, "failing.sh", "echo no lamp to switch >&2\nexit 3\n");
  const std::string one = scene.recording("one.wav", 90, {{7, 80}});
  // The same scene keeps its journal, so this run's only event takes id 3 after the two of the run
  // before.
  run = scene.start({"--input=file:" + one, "--exec=" + failing});
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  EXPECT_NE(run->err().find("for event 3: exit status 3 after"), std::string::npos) << run->err();
  EXPECT_NE(run->err().find("its standard error: no lamp to switch"), std::string::npos) << run->err();

  // A command that does not exist ends the run with the usage status.
  run = scene.start({"--input=file:" + one, "--exec=" + scene.file("absent.sh")});
  EXPECT_EQ(run->wait(10s), usageStatus) << run->err();
}

TEST(ListenOutputs, AClipHoldsTheSoundAroundTheEvent) {
  ListenScene scene;
  const std::string input = scene.recording("one.wav", 140, {{3, 110}});
  // One second before is 6144 samples, half a second after is 3072.
  auto run = scene.start({"--input=file:" + input, "--clips=" + scene.file("clips"), "--clip-before=1",
                          "--clip-after=0.5"});
  ASSERT_EQ(run->wait(30s), stoppedStatus) << run->err();
  const std::vector<std::string> lines = eventLines(run->out());
  ASSERT_EQ(lines.size(), 1u) << run->out() << run->err();
  const std::string clip = nlohmann::json::parse(lines[0])["clip"];
  EXPECT_EQ(std::filesystem::path(clip).parent_path(), scene.file("clips"));
  // The name carries date, time to the millisecond and the pattern as three digits.
  EXPECT_TRUE(std::regex_match(std::filesystem::path(clip).filename().string(),
                               std::regex(R"(\d{8}-\d{6}\.\d{3}-p003\.wav)"))) << clip;
  const platform::DecodedSound sound = platform::decodeSoundFile(clip);
  ASSERT_TRUE(sound.ok) << sound.error;
  EXPECT_EQ(sound.fileSampleRate, 6144u);
  EXPECT_EQ(sound.fileChannels, 1u);
  // From a second before the burst's start (3.0 s before the block that heard it) to half a second after that
  // block, sample for sample.
  const scan::testing::Samples recording = scene.samples(140, {{3, 110}});
  // Blocks are 256 samples and count from zero, so block 110 ends at sample 111 * 256 = 28416.
  const auto heard = static_cast<std::ptrdiff_t>(111 * 256);
  // From 28416 - 18432 - 6144 = 3840 up to 28416 + 3072 = 31488, which is 27648 samples or 4.5 s.
  // The recording has 140 * 256 = 35840 samples, so neither end of the clip is cut short.
  const std::vector<int16_t> expected(recording.begin() + heard - 18432 - 6144, recording.begin() + heard + 3072);
  EXPECT_EQ(sound.samples, expected);
}

TEST(ListenOutputs, TheClipsDirectoryKeepsItsLimits) {
  ListenScene scene;
  const std::filesystem::path clips = scene.file("clips");
  std::filesystem::create_directories(clips);
  const auto now = std::filesystem::file_time_type::clock::now();
  for (int i = 0; i < 6; ++i) {
    const std::filesystem::path clip = clips / ("clip" + std::to_string(i) + ".wav");
    std::ofstream(clip) << std::string(1000, 'x');
    // Clip i is i days old. The time is set after the stream has closed, since a later write would
    // make the file new again.
    std::filesystem::last_write_time(clip, now - std::chrono::hours(24 * i));
  }
  std::ofstream(clips / "notes.txt") << std::string(5000, 'x');
  // Three clips of 1000 bytes fit into 3500 and a fourth would make 4000, so the newest three
  // stay. The 5000 bytes of notes.txt do not count, or no clip would fit. The age limit of 30 days
  // touches none here.
  pruneClips(clips.string(), 3500, 30);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::filesystem::exists(clips / ("clip" + std::to_string(i) + ".wav")), i < 3) << i;
  // Now the size limit is far off and age decides: at 1.5 days clip1, one day old, stays and clip2
  // goes.
  pruneClips(clips.string(), 1 << 20, 1.5);
  EXPECT_TRUE(std::filesystem::exists(clips / "clip1.wav"));
  EXPECT_FALSE(std::filesystem::exists(clips / "clip2.wav"));
  pruneClips(clips.string(), 1 << 20, 0.5);
  EXPECT_TRUE(std::filesystem::exists(clips / "clip0.wav"));
  EXPECT_FALSE(std::filesystem::exists(clips / "clip1.wav"));
  EXPECT_TRUE(std::filesystem::exists(clips / "notes.txt")) << "only clips are removed";
}

}  // namespace
}  // namespace listening
