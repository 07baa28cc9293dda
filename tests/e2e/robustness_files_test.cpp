// Whole runs given files they must not destroy or wait on: the output recording named as the run's own input
// or the program's log, a pipe as the key script or an input. Each is refused before the run with status 2
// and a message naming the file, and the files are as they were.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/program_files.hpp"
#include "e2e/support/program_run.hpp"
#include "e2e/support/run_child.hpp"
#include "platform/host/sound_file.hpp"

namespace {

TEST(RefusedFiles, AnOutputOverAnInputOrTheLogAndAPipeToReadStopTheRunBeforeItStarts) {
  e2e::ScratchDirectory scratch{"orvanne-refused-files"};
  const std::vector<int16_t> sound = e2e::noise(4, 2.0);
  ASSERT_EQ(platform::writeSoundFile(scratch.file("input.wav").string(), platform::SoundFileType::wavPcm16, 6144, 1,
                                     sound),
            "");
  const std::string input = scratch.read("input.wav");
  scratch.write("listing.lst", "the earlier tables");
  ASSERT_EQ(::symlink("listing.lst", scratch.file("log.wav").c_str()), 0);
  ASSERT_EQ(::mkfifo(scratch.file("keys.fifo").c_str(), 0600), 0);

  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--line-in=file:input.wav", "--audio-out=file:./input.wav"},
       "--audio-out=file:./input.wav would overwrite the sound file the Line-In input plays"},
      {{"--audio-out=file:log.wav"}, "--audio-out=file:log.wav would overwrite the program's log listing.lst"},
      {{"--keys=keys.fifo"}, "keys.fifo: it is a pipe, not a file"},
      {{"--mic=file:keys.fifo"}, "keys.fifo: it is a pipe, not a file"},
  };
  for (const Case& c : cases) {
    const e2e::ChildRun run =
        e2e::runProgram(scratch.path(), "2001-11-20T10:12:13", c.arguments, std::chrono::seconds(20));
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_NE(run.err.find("orvanne: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(scratch.read("input.wav"), input);
  EXPECT_EQ(scratch.read("listing.lst"), "the earlier tables");
}

}  // namespace
