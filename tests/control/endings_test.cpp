// The endings: their messages at their places and colours, the order of what they give back, the return
// codes, and the file error exit that cannot start itself again.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "control/close_request.hpp"
#include "control/endings.hpp"
#include "control/help_screen.hpp"
#include "control/performance_screen.hpp"
#include "control/program_rig.hpp"
#include "control/start_up.hpp"
#include "soundcard/mixer.hpp"
#include "soundcard/streaming.hpp"
#include "screen/text_output.hpp"

namespace control {
namespace {

using testing::ProgramRig;
using testing::second;

constexpr uint8_t scanA = 0x1E;

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A rig taken as far as the manager: start-up done, the mixer and vector saved, the mixer set for the run.
class AfterStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint8_t index = 0x04; index <= 0x46; ++index) {
      soundcard::writeMixer(rig.pc.machine(), rig.program.card.config, index, static_cast<uint8_t>(0xA5 ^ index));
    }
    for (uint8_t k = 0; k < found.size(); ++k) found[k] = rig.mixerRegister(static_cast<uint8_t>(0x04 + k));
    foundVector = rig.pc.machine().vector(0x0D).target_type().hash_code();
    rig.keyAt(1 * second, scanA, 'a');
    installCloseHandler(rig.program);
    ASSERT_FALSE(rig.runToEnd([&] {
                      enterProgram(rig.program, "");
                      startUp(rig.program);
                    }).has_value());
    // A transfer installs the program's handler in the card's vector, as the manager's monitor does.
    soundcard::startVoicePrompt(rig.pc.machine(), rig.program.card);
    ASSERT_NE(rig.pc.machine().vector(0x0D).target_type().hash_code(), foundVector);
    rig.portWrites.clear();
  }

  void expectMixerAsFound() {
    for (uint8_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(rig.mixerRegister(static_cast<uint8_t>(0x04 + k)), found[k]) << "register " << int(0x04 + k);
    }
  }

  ProgramRig rig;
  std::array<uint8_t, 67> found{};
  std::size_t foundVector = 0;
};

TEST_F(AfterStartUp, UserExitShowsItsMessageAndGivesEverythingBack) {
  rig.pc.bios().pushKey(scanA, 'a');
  EXPECT_EQ(rig.runToEnd([&] { userExit(rig.program); }), 0);
  EXPECT_EQ(trimmed(rig.textRow(20)), userExitMessage);
  EXPECT_EQ(rig.textAttribute(20, 0), 0x07);
  expectMixerAsFound();
  EXPECT_EQ(rig.pc.machine().vector(0x0D).target_type().hash_code(), foundVector);
  EXPECT_FALSE(rig.pc.bios().checkKeystroke().has_value());
}

TEST_F(AfterStartUp, FileErrorStopsTheCardPutsTheTimerBackAndWaitsForAKey) {
  rig.keyAt(rig.pc.machine().now() + 2 * second, scanA, 'a');
  const platform::Nanoseconds start = rig.pc.machine().now();
  EXPECT_EQ(rig.runToEnd([&] { fatalFileError(rig.program); }), 0);
  EXPECT_GE(rig.pc.machine().now() - start, 2 * second);
  EXPECT_EQ(rig.textRow(12).substr(12, 55), fileErrorMessage);
  EXPECT_EQ(rig.textAttribute(12, 12), 0x0C);
  EXPECT_EQ(rig.textRow(14).substr(33, 13), pressAnyKey);
  EXPECT_EQ(rig.textAttribute(14, 33), 0x0F);
  // The DSP reset of the halt comes first, then timer channel 0 in mode 3 with the full count.
  EXPECT_EQ(rig.writesTo(0x226), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(rig.writesTo(0x43), std::vector<uint8_t>{0x36});
  EXPECT_EQ(rig.writesTo(0x40), (std::vector<uint8_t>{0, 0}));
  expectMixerAsFound();
  EXPECT_EQ(rig.pc.machine().vector(0x0D).target_type().hash_code(), foundVector);
}

TEST_F(AfterStartUp, FileErrorInsideTheFileErrorExitGoesStraightToTheRestore) {
  rig.program.ending.fatalErrorRunning = 1;
  EXPECT_EQ(rig.runToEnd([&] { fatalFileError(rig.program); }), 0);
  // No second message and no wait: the first one's screen stays as it was.
  EXPECT_EQ(trimmed(rig.textRow(12)).find("File I/O"), std::string::npos);
  EXPECT_TRUE(rig.writesTo(0x43).empty());
  expectMixerAsFound();
}

TEST_F(AfterStartUp, CloseRequestDuringTheFileErrorMessageFinishesThatEnding) {
  rig.closeAt(rig.pc.machine().now() + 1 * second);
  EXPECT_EQ(rig.runToEnd([&] { fatalFileError(rig.program); }), 0);
  EXPECT_EQ(rig.textRow(12).substr(12, 55), fileErrorMessage);
  EXPECT_EQ(trimmed(rig.textRow(20)), "");
  expectMixerAsFound();
}

TEST_F(AfterStartUp, QuitProgramDetachesTheMouseAndEmptiesTheKeyboard) {
  rig.pc.bios().pushKey(scanA, 'a');
  rig.pc.bios().pushKey(scanA, 'a');
  EXPECT_EQ(rig.runToEnd([&] { quitProgram(rig.program, 7); }), 7);
  EXPECT_FALSE(rig.pc.bios().checkKeystroke().has_value());
  // With the handler detached, a click no longer reaches the program.
  rig.program.screen.waitingForClick = 1;
  rig.pc.mouse().hostMotion(600, 400);
  rig.pc.mouse().hostButton(true);
  while (rig.pc.machine().poll()) {
  }
  EXPECT_EQ(rig.program.screen.waitingForClick, 1);
}

// The modal screens opened from the manager wait for a key or a click; a close request there is a user exit.
TEST(Endings, CloseRequestOnTheHelpOrPerformanceScreenIsAUserExit) {
  for (const bool help : {true, false}) {
    SCOPED_TRACE(help ? "help" : "performance");
    ProgramRig other;
    for (uint8_t index = 0x04; index <= 0x46; ++index) {
      soundcard::writeMixer(other.pc.machine(), other.program.card.config, index, static_cast<uint8_t>(index ^ 0x5A));
    }
    std::array<uint8_t, 67> before{};
    for (uint8_t k = 0; k < before.size(); ++k) before[k] = other.mixerRegister(static_cast<uint8_t>(0x04 + k));
    other.keyAt(1 * second, scanA, 'a');
    installCloseHandler(other.program);
    ASSERT_FALSE(other.runToEnd([&] {
                        enterProgram(other.program, "");
                        startUp(other.program);
                      }).has_value());
    screen::enterGraphicsScreen(other.program.screen);
    other.closeAt(other.pc.machine().now() + 2 * second);
    const std::optional<uint8_t> ended = other.runToEnd([&] {
      if (help) {
        showHelpScreen(other.program.screen);
      } else {
        showPerformanceScreen(other.program);
      }
    });
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(trimmed(other.textRow(20)), userExitMessage);
    for (uint8_t k = 0; k < before.size(); ++k) {
      EXPECT_EQ(other.mixerRegister(static_cast<uint8_t>(0x04 + k)), before[k]) << "register " << int(0x04 + k);
    }
  }
}

TEST(Endings, BeforeTheSaveNothingIsWrittenBack) {
  ProgramRig rig;
  EXPECT_EQ(rig.runToEnd([&] { restoreAndQuit(rig.program); }), 0);
  EXPECT_TRUE(rig.writesTo(0x224).empty());
  EXPECT_TRUE(rig.writesTo(0x225).empty());
}

TEST(Endings, CloseRequestBeforeAnythingIsTakenEndsWithZero) {
  ProgramRig rig;
  installCloseHandler(rig.program);
  rig.pc.machine().requestClose();
  EXPECT_EQ(rig.runToEnd([&] { rig.pc.machine().poll(); }), 0);
  EXPECT_TRUE(rig.writesTo(0x224).empty());
}

}  // namespace
}  // namespace control
