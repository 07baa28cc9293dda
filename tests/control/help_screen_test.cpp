// The help screen: its two texts at their rows, and any key or a click anywhere closing it.

#include <gtest/gtest.h>

#include <string>

#include "control/help_screen.hpp"
#include "control/program_rig.hpp"
#include "screen/colours.hpp"
#include "screen/text_output.hpp"

namespace control {
namespace {

using testing::ProgramRig;
using testing::second;

// One way of closing the screen. With `click` set, the scan code and character are not used.
struct CloseCase {
  const char* name;
  uint8_t scanCode;
  uint8_t character;
  bool click;
};

class HelpScreen : public ::testing::TestWithParam<CloseCase> {};

TEST_P(HelpScreen, ShowsBothTextsUntilAnyKeyOrClick) {
  const CloseCase& c = GetParam();
  ProgramRig rig;
  screen::enterGraphicsScreen(rig.program.screen);
  // The input is scheduled before the screen opens, because showHelpScreen returns only once
  // something closes it.
  if (c.click) {
    rig.clickAt(2 * second, 10, 10);
  } else {
    rig.keyAt(2 * second, c.scanCode, c.character);
  }
  // An empty result means that the function returned by itself; a value would be the return code
  // of a program that ended.
  ASSERT_FALSE(rig.runToEnd([&] { showHelpScreen(rig.program.screen); }).has_value());
  // Shows that the screen stayed up until the input came, and the next check that the closing key
  // was taken from the keyboard buffer.
  EXPECT_GE(rig.pc.machine().now(), 2 * second);
  EXPECT_FALSE(rig.pc.bios().checkKeystroke().has_value());
  EXPECT_TRUE(rig.shows(0, 76, screen::colourLightBlue, "v6.1"));
  EXPECT_TRUE(rig.shows(2, 38, screen::colourWhite, "HELP"));
  EXPECT_TRUE(rig.shows(6, 2, screen::colourLightBlue,
                        "It is possible to create up to 255 sound patterns (PCM,6144 Hz, 3 sec, MONO "));
  EXPECT_TRUE(rig.shows(23, 2, screen::colourLightBlue, "readme.txt file.  "));
  EXPECT_TRUE(rig.shows(25, 15, screen::colourGrey, "\xC4"));
  EXPECT_TRUE(rig.shows(25, 64, screen::colourGrey, "\xC4 "));
  // Row 28 begins with the text's own two blanks, then "Возможно".
  EXPECT_TRUE(rig.shows(28, 2, screen::colourLightBlue, "  \x82\xAE\xA7"));
  EXPECT_TRUE(rig.shows(42, 2, screen::colourLightBlue, "\xA2\xAD\xA8\xAC\xA0\xE2\xA5\xAB\xEC\xAD\xAE"));
  EXPECT_TRUE(rig.shows(45, 33, screen::colourWhite, "Press any key"));
}

// F1 and F6 carry character 0, so a screen that looked at the character alone would miss them. The
// names become part of the test names, where gtest wants letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HelpScreen,
                         ::testing::Values(CloseCase{"esc", 0x01, 27, false}, CloseCase{"f1", 0x3B, 0, false},
                                           CloseCase{"f6", 0x40, 0, false}, CloseCase{"click", 0, 0, true}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The screen must treat F6 as just another closing key: it returns, and no orvanne.bmp appears in
// the rig's directory.
TEST(HelpScreenF6, GivesNoScreenshot) {
  ProgramRig rig;
  screen::enterGraphicsScreen(rig.program.screen);
  rig.keyAt(1 * second, 0x40, 0);
  ASSERT_FALSE(rig.runToEnd([&] { showHelpScreen(rig.program.screen); }).has_value());
  EXPECT_FALSE(std::filesystem::exists(rig.directory.path() / "orvanne.bmp"));
}

}  // namespace
}  // namespace control
