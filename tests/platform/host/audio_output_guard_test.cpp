// The output recording never takes the place of a file the run reads or the program keeps: told by the file
// itself, however the path is spelled. And the files read whole before the run must be plain files, so a
// pipe given by mistake is refused at once instead of holding the start for ever.
#include "platform/host/audio_output_guard.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/audio_endpoints.hpp"
#include "platform/host/key_script.hpp"
#include "platform/host/scratch_directory.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives the options through the real command-line parser, so the tests depend on the same
// spellings a user types. The check on `result.ok` does not stop the test: a mistyped argument is
// reported with the parser's own error, and the options are returned all the same.
HostOptions parsed(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"orvanne"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  const HostArguments result = parseHostArguments(static_cast<int>(argv.size()), argv.data());
  EXPECT_TRUE(result.ok) << result.error;
  return result.options;
}

struct OutputGuard : ::testing::Test {
  testing::ScratchDirectory scratch;
  // Has to stay below `scratch`: members are initialised in the order they are declared, and this
  // one calls into it.
  fs::path root = scratch.file("run");

  // Lays out a run directory, an input and an unrelated place. The links under `elsewhere` give
  // protected files a second path that shares no text with the first, so comparing path strings
  // could not pass these tests.
  void SetUp() override {
    for (const char* file : {"run/LISTING.LST", "run/patterns/patt001.wav", "run/checks/check001/11200959.wav",
                             "inputs/door.wav", "elsewhere/keep.wav"}) {
      fs::create_directories(fs::path(scratch.file(file)).parent_path());
      std::ofstream(scratch.file(file)) << "bytes";
    }
    fs::create_symlink(root / "LISTING.LST", scratch.file("elsewhere/log.wav"));
    fs::create_symlink(scratch.file("inputs/door.wav"), scratch.file("elsewhere/door.wav"));
    fs::create_directory_symlink(root / "patterns", scratch.file("elsewhere/patterns"));
  }

  // Returns the guard's reason for refusing `out`, or an empty string when the output may be
  // written. The microphone always plays a file from `inputs`, which makes that file one of the
  // protected ones.
  std::string refused(const std::string& out, const std::string& input = "door.wav") const {
    return refusedAudioOut(
        parsed({"--mic=file:" + scratch.file("inputs/" + input), "--audio-out=file:" + out}), root);
  }
};

TEST_F(OutputGuard, TheRunsInputsAndTheProgramsFilesAreRefusedByWhatTheyAre) {
  struct Case {
    std::string out;
    std::string says;
  };
  // The `..` path and the links reach an existing file by another spelling. The upper-case
  // `PATT001.WAV` goes through a linked directory, so there the place has to be recognised as well
  // as the file.
  const std::vector<Case> cases = {
      {scratch.file("inputs/door.wav"), "the sound file the Microphone input plays"},
      {scratch.file("inputs/../inputs/door.wav"), "the sound file the Microphone input plays"},
      {scratch.file("elsewhere/door.wav"), "the sound file the Microphone input plays"},
      {scratch.file("elsewhere/log.wav"), "the program's log listing.lst"},
      {(root / "patterns/patt001.wav").string(), "the program's patterns"},
      {(root / "patterns/patt002.wav").string(), "the program's patterns"},  // not there yet
      {scratch.file("elsewhere/patterns/PATT001.WAV"), "the program's patterns"},
      {(root / "checks/check001/11200959.wav").string(), "the program's check files"},
  };
  for (const Case& c : cases) {
    const std::string why = refused(c.out);
    EXPECT_NE(why.find("--audio-out=file:" + c.out + " would overwrite " + c.says), std::string::npos)
        << c.out << ": " << why;
  }
  // The run's own directory is not closed as a whole: `out.wav` directly in it is free, as are an
  // existing and a new file elsewhere.
  for (const std::string& free : {scratch.file("elsewhere/keep.wav"), scratch.file("elsewhere/new.wav"),
                                  (root / "out.wav").string()}) {
    EXPECT_EQ(refused(free), "") << free;
  }
}

TEST_F(OutputGuard, ARefusedOutputStopsTheRunBeforeAnyFileIsTouched) {
  // The output is a link to the very file Line-In plays. Opening it for writing would follow the
  // link and empty the input.
  const AudioEndpoints endpoints = openAudioEndpoints(
      parsed({"--clock=virtual", "--line-in=file:" + scratch.file("inputs/door.wav"),
              "--audio-out=file:" + scratch.file("elsewhere/door.wav")}),
      {}, {});
  EXPECT_FALSE(endpoints.ok);
  EXPECT_NE(endpoints.error.find("Line-In"), std::string::npos) << endpoints.error;
  // The content is read back because a refusal that came after the output was opened would still
  // report an error, but leave this file empty.
  std::ifstream in(scratch.file("inputs/door.wav"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bytes");
}

TEST_F(OutputGuard, APipeIsNoFileForTheKeyScriptOrAnInputAndIsRefusedWithoutWaiting) {
  const std::string pipe = scratch.file("pipe.wav");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opening a pipe for reading normally waits until something opens it for writing, and nothing
  // here does. The clock starts before the first load and covers all three attempts.
  const auto start = std::chrono::steady_clock::now();
  const KeyScriptResult script = loadKeyScript(pipe);
  EXPECT_FALSE(script.ok);
  EXPECT_NE(script.error.find(pipe + ": it is a pipe, not a file"), std::string::npos) << script.error;
  const AudioEndpoints endpoints = openAudioEndpoints(parsed({"--clock=virtual", "--cd=file:" + pipe}), {}, {});
  EXPECT_FALSE(endpoints.ok);
  EXPECT_NE(endpoints.error.find(pipe + ": it is a pipe, not a file"), std::string::npos) << endpoints.error;
  // A directory is no plain file either, and gets its own wording.
  const AudioEndpoints directory =
      openAudioEndpoints(parsed({"--clock=virtual", "--cd=file:" + scratch.file("inputs")}), {}, {});
  EXPECT_NE(directory.error.find("it is a directory"), std::string::npos) << directory.error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace platform
