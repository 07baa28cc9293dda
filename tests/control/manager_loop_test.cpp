// The pattern manager's loop driven by scripted keys and clicks: where the cursor, the table and the settings
// go, and which screen comes next.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/close_request.hpp"
#include "control/manager_loop.hpp"
#include "control/manager_rig.hpp"
#include "platform/video/text_screen.hpp"
#include "screen/colours.hpp"
#include "screen/remark_editor.hpp"

namespace control {
namespace {

using namespace manager_rig;

// Plays scripted keys and clicks into the pattern manager on a virtual clock and checks where they
// leave the program. Input is only queued on the machine's clock at first and takes effect while
// openManagerScreen runs, so a script, with the input that ends it, must be complete before that
// call. The table-driven cases compare cursor, table top and settings afterwards; the later tests
// look at the returned screen, the ProgramEnded exception, pictures and files. What is needed from
// the middle of a run is captured by callbacks scheduled between two inputs.
struct Step {
  enum Kind { key, click } kind = key;
  // Scan code first, then character, the order in which press() hands them to the rig.
  std::array<uint8_t, 2> pressed{};
  int x = 0;
  int y = 0;
};
Step keyStep(const std::array<uint8_t, 2>& k) { return Step{Step::key, k, 0, 0}; }
// Case survives only in the character: 's' and 'S' share scan code 0x1F. Characters other than
// letters and space go in with scan code 0, so '>' and '[' are recognisable by their character
// alone.
Step charStep(char c) { return Step{Step::key, {ManagerRig::scanOfAscii(c), static_cast<uint8_t>(c)}, 0, 0}; }
// A click on the middle of a grid cell.
Step cellClick(int row, int column) { return Step{Step::click, {}, column * 8 + 4, row * 10 + 5}; }

// The expected values default to the same numbers as the starting ones, so a case names only what
// its script changes. A case that changes a starting value must set the matching expectation too,
// even if the script leaves it alone.
struct LoopCase {
  std::string name;
  std::vector<Step> steps;
  // Set before the screen opens.
  uint8_t tableTop = 1;
  // Cells count down the columns, twelve rows to each, so 24 is the first row of the third column
  // and one step right adds 12. Past the table, 60 is the COMPARE header, 61 is EXIT and 62 is
  // HELP.
  uint8_t cursorCell = 24;
  uint8_t inputVolume = 22;
  uint16_t durationBlocks = 72;
  // Expected once the script has run and F5 has rebuilt the screen.
  uint8_t wantTableTop = 1;
  uint8_t wantCursorCell = 24;
  // 0 is Line-In, 1 is CD and 2 is the microphone. There is no starting counterpart here or for
  // the output volume, so the cases rely on a fresh Program beginning with source 0 and output
  // volume 22.
  uint8_t wantSource = 0;
  uint8_t wantInputVolume = 22;
  uint8_t wantOutputVolume = 22;
  uint16_t wantDurationBlocks = 72;
};

// Holds no state: the test body builds its own rig, so no case sees the cursor or settings another
// one left.
class ManagerLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(ManagerLoop, ScriptLeavesTheManagerAsExpected) {
  const LoopCase& c = GetParam();
  ManagerRig rig;
  // The file has to exist before startUp, which reads the pattern slots into the catalogue.
  rig.placePattern(1);
  rig.startUp();
  rig.program.manager.tableTop = c.tableTop;
  rig.program.screen.cursorCell = c.cursorCell;
  rig.program.settings.inputVolume = c.inputVolume;
  rig.program.settings.durationBlocks = c.durationBlocks;
  for (const Step& step : c.steps) {
    if (step.kind == Step::key) {
      press(rig, step.pressed);
    } else {
      rig.click(step.x, step.y);
    }
  }
  // F5 makes the screen return. Without it the loop would run on until the rig's 600-second guard
  // requests a close.
  press(rig, keys::f5);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
  EXPECT_EQ(rig.program.manager.tableTop, c.wantTableTop);
  EXPECT_EQ(rig.program.screen.cursorCell, c.wantCursorCell);
  EXPECT_EQ(rig.program.settings.signalSource, c.wantSource);
  EXPECT_EQ(rig.program.settings.inputVolume, c.wantInputVolume);
  EXPECT_EQ(rig.program.settings.outputVolume, c.wantOutputVolume);
  EXPECT_EQ(rig.program.settings.durationBlocks, c.wantDurationBlocks);
}

// Leaves the settings at their defaults, so a cursor case also checks that its keys and clicks
// change no volume, source or length.
LoopCase cursorCase(std::string name, std::vector<Step> steps, uint8_t top, uint8_t cell, uint8_t wantTop,
                    uint8_t wantCell) {
  LoopCase c;
  c.name = std::move(name);
  c.steps = std::move(steps);
  c.tableTop = top;
  c.cursorCell = cell;
  c.wantTableTop = wantTop;
  c.wantCursorCell = wantCell;
  return c;
}

// Keeps table top 1 and cell 24 as the expectation, so clicks on the source, length and volume
// boxes must not move the cursor.
LoopCase settingsCase(std::string name, std::vector<Step> steps) {
  LoopCase c;
  c.name = std::move(name);
  c.steps = std::move(steps);
  return c;
}

std::vector<LoopCase> loopCases() {
  std::vector<LoopCase> cases;
  // Down takes 24 to 25 and right adds a column of twelve: 37.
  cases.push_back(cursorCase("DownAndRight", {keyStep(keys::down), keyStep(keys::right)}, 1, 24, 1, 37));
  cases.push_back(cursorCase("UpInRowZeroOfRecordAtTop", {keyStep(keys::up)}, 1, 0, 1, 0));
  cases.push_back(cursorCase("UpInRowZeroOfCompare", {keyStep(keys::up)}, 1, 36, 1, 60));
  // Table top 244 shows patterns 244 to 255, so in the last row there is nothing left to scroll
  // to.
  cases.push_back(cursorCase("DownInLastRowAtEnd", {keyStep(keys::down)}, 244, 35, 244, 35));
  // The top stops at 1 instead of going below it, and the cursor ends in the first row of its own
  // column: 30 becomes 24. The next case mirrors this at 244 and 35.
  cases.push_back(cursorCase("PgUpTwiceFrom5", {keyStep(keys::pageUp), keyStep(keys::pageUp)}, 5, 30, 1, 24));
  cases.push_back(cursorCase("PgDnTwiceFrom240", {keyStep(keys::pageDown), keyStep(keys::pageDown)}, 240, 30, 244, 35));
  cases.push_back(cursorCase("HomeAndEnd", {keyStep(keys::end)}, 100, 3, 244, 11));
  // With the cursor on EXIT, outside the table, the paging keys move neither the table nor the
  // cursor.
  cases.push_back(cursorCase("PagingOutsideTheTable", {keyStep(keys::pageDown), keyStep(keys::home)}, 50, 61, 50, 61));
  cases.push_back(cursorCase("F1ToHelpEscToExit", {keyStep(keys::f1)}, 1, 24, 1, 62));
  cases.push_back(cursorCase("Esc", {keyStep(keys::esc)}, 1, 24, 1, 61));
  cases.push_back(cursorCase("CtrlCIsNoClick", {Step{Step::key, {0x2E, 3}, 0, 0}}, 9, 24, 9, 24));
  // Mouse: the first click on a cell moves the cursor; the bar and the arrows scroll.
  cases.push_back(cursorCase("ClickMovesTheCursor", {cellClick(33, 11)}, 1, 24, 1, 14));
  cases.push_back(cursorCase("ClickScrollBar", {cellClick(35, 0)}, 1, 24, 86, 24));
  // The arrows act like the up and down keys: at the edge row the table scrolls, here from 9 to 8,
  // while inside the table, as in the next case, only the cursor moves.
  cases.push_back(cursorCase("ClickArrowUpInRowZero", {cellClick(30, 0)}, 9, 24, 8, 24));
  cases.push_back(cursorCase("ClickArrowDownInsideTable", {cellClick(43, 0)}, 9, 24, 9, 25));
  // Column 8 is the frame line between two table columns and belongs to no cell.
  cases.push_back(cursorCase("ClickBetweenCells", {cellClick(31, 8)}, 9, 24, 9, 24));
  {
    LoopCase c = settingsCase("SourceCycles", {charStep('s'), charStep('S')});
    c.wantSource = 2;
    cases.push_back(c);
  }
  {
    LoopCase c = settingsCase("ClickCdSelectsCd", {cellClick(16, 74)});
    c.wantSource = 1;
    cases.push_back(c);
  }
  {
    LoopCase c = settingsCase("ClickMicThenLineIn", {cellClick(17, 74), cellClick(15, 74)});
    c.wantSource = 0;
    cases.push_back(c);
  }
  {
    // Three steps lead back to the starting length, whichever case the letter has.
    LoopCase c = settingsCase("LengthThreeTimesComesBack", {charStep('l'), charStep('L'), charStep('l')});
    c.durationBlocks = 48;
    c.wantDurationBlocks = 48;
    cases.push_back(c);
  }
  {
    LoopCase c = settingsCase("LengthOnceAndTheLengthBox", {charStep('l'), cellClick(17, 64)});
    c.wantDurationBlocks = 60;
    cases.push_back(c);
  }
  {
    // Both characters of the key raise the volume, and at 31 it stays put instead of wrapping.
    LoopCase c = settingsCase("InputVolumeAtTheTop", {charStep('>'), charStep('.')});
    c.inputVolume = 31;
    c.wantInputVolume = 31;
    cases.push_back(c);
  }
  {
    // Input goes 22, 21, 20 by keys and back to 21 by the click on its upper box; output goes 23,
    // 24, 23 by keys and down to 22 by the click on its lower box.
    LoopCase c = settingsCase("VolumesUpAndDown",
                              {charStep('<'), charStep(','), charStep(']'), charStep('}'), charStep('['),
                               cellClick(24, 74), cellClick(26, 64)});
    c.wantInputVolume = 21;
    c.wantOutputVolume = 22;
    cases.push_back(c);
  }
  return cases;
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(KeysAndClicks, ManagerLoop, ::testing::ValuesIn(loopCases()),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

class ManagerExits : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.placePattern(1);
    rig.startUp();
  }
  ManagerRig rig;
};

// Esc only moves the cursor to EXIT, and the cursor is still there when the screen is opened
// again; it takes Enter to end the program.
TEST_F(ManagerExits, EscAloneStaysEscThenEnterEndsWithZero) {
  press(rig, keys::esc);
  press(rig, keys::f5, 1.0);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
  EXPECT_EQ(rig.program.screen.cursorCell, 61);
  press(rig, keys::enter);
  // The rig's terminate handler throws ProgramEnded out of openManagerScreen, so a normal return
  // is the failure here.
  try {
    openManagerScreen(rig.program, NextScreen::managerFull);
    FAIL() << "the manager returned";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 0);
  }
  // The mixer is back as start-up found it.
  for (uint8_t k = 0; k < soundcard::savedMixerCount; ++k) {
    EXPECT_EQ(soundcard::readMixer(rig.pc.machine(), rig.program.card.config,
                                   static_cast<uint8_t>(soundcard::firstSavedMixerRegister + k)),
              rig.program.card.savedMixer[k]);
  }
}

// The host's close request reaches the program at the poll points of every wait the screen opens: the
// question, the message of the mark limit, the remark editor, the progress bar of a recording. Each ends as the
// EXIT button does, with the mixer given back.
TEST_F(ManagerExits, CloseRequestInAnyWaitOfTheScreenIsAUserExit) {
  struct Wait {
    const char* name;
    uint8_t cell;
    std::vector<std::array<uint8_t, 2>> keys;
    // Whether the wait stands open when the request comes.
    std::function<bool(const Program&)> open;
  };
  // The cells pick the wait: 12 is the erase column on existing pattern 1, which raises a
  // question; 1 is the record column on empty slot 2, so recording starts without one; 48 is the
  // first remark and 62 is HELP.
  const std::vector<Wait> waits{
      {"question", 12, {keys::enter}, [](const Program& p) { return p.screen.boxFlags != 0; }},
      {"editor", 48, {keys::enter, {0x1E, 'a'}}, [](const Program& p) { return p.screen.waitingForClick != 0; }},
      {"recording", 1, {keys::enter}, [](const Program& p) { return p.card.transferDone == 0; }},
      {"help", 62, {keys::enter}, [](const Program& p) { return p.screen.waitingForClick != 0; }},
  };
  for (const Wait& wait : waits) {
    // Each wait ends its program, so each needs a rig of its own.
    ManagerRig closing;
    closing.placePattern(1, "Door bell");
    closing.startUp();
    installCloseHandler(closing.program);
    closing.program.screen.cursorCell = wait.cell;
    for (const auto& k : wait.keys) press(closing, k);
    closing.wait(1.0);
    // Keys arrive 0.3 s apart, so the request falls one second after the last: 1.3 s from now for
    // one key, 1.6 s for the editor's two.
    const platform::Nanoseconds quitAt = closing.now() + ManagerRig::seconds(1.0 + 0.3 * wait.keys.size());
    bool openAtRequest = false;
    closing.pc.machine().clock().scheduleAt(quitAt, [&] {
      // Sampled just before the request, since the exit may change these fields. It proves that
      // the close really interrupted the wait and not the plain manager loop.
      openAtRequest = wait.open(closing.program);
      closing.pc.machine().requestClose();
    });
    try {
      openManagerScreen(closing.program, NextScreen::managerFull);
      // ADD_FAILURE, unlike FAIL, does not leave the function, so the remaining waits are still
      // tried.
      ADD_FAILURE() << wait.name << ": the manager returned";
    } catch (const ProgramEnded& ended) {
      EXPECT_EQ(ended.code, 0) << wait.name;
    }
    EXPECT_TRUE(openAtRequest) << wait.name;
    EXPECT_NE(platform::readTextScreen(closing.pc.machine().memory())[20].find("Exit by User with ERRORLEVEL=0"),
              std::string::npos)
        << wait.name;
    EXPECT_EQ(soundcard::readMixer(closing.pc.machine(), closing.program.card.config, soundcard::mixerOutputSwitches),
              closing.program.card.savedMixer[soundcard::mixerOutputSwitches - soundcard::firstSavedMixerRegister])
        << wait.name;
    // The interrupted erase question must leave pattern 1 in place at its full length.
    EXPECT_EQ(closing.fileBytes("patterns/patt001.wav").size(), 37164u) << wait.name;
    EXPECT_FALSE(closing.fileExists("patterns/patt002.wav")) << wait.name << ": no recording was stored";
  }
}

TEST_F(ManagerExits, CompareHeaderStartsComparisonOnlyWithMarkedPatterns) {
  rig.program.screen.cursorCell = 60;
  press(rig, keys::enter);
  EXPECT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::comparison);

  // Pattern 1 carries the only mark. With it gone, Enter on the header no longer leaves the
  // screen, so the script needs F5 to return.
  storage::clearMarked(rig.program.catalogue, 1);
  press(rig, keys::enter);
  press(rig, keys::f5);
  EXPECT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
}

// The cursor bar stands on the REMARK cell until Enter opens the editor; the editor works on the bare cell (the
// typed text yellow on black, the rest of the cell black, the editor's own cursor after the text), and once the
// editing ends the bar is back as it was.
TEST(RemarkEditing, TheCursorBarMakesWayForTheEditorAndComesBackAfter) {
  ManagerRig rig;
  rig.placePattern(1, "Door bell");
  rig.startUp();
  rig.program.screen.cursorCell = 48;  // REMARK of the first row
  const uint8_t row = screen::remarkFirstRow;
  const uint8_t column = screen::remarkColumn;
  platform::Picture before;
  platform::Picture editing;
  platform::Picture after;
  // All captures count from this moment and sit between the inputs: before at 0.2 s, Enter at 0.3,
  // editing at 0.8, Enter at 1.3, after at 1.8 and F5 at 2.3.
  const platform::Nanoseconds start = rig.now();
  rig.pc.machine().clock().scheduleAt(start + ManagerRig::seconds(0.2), [&] { before = rig.render(); });
  press(rig, keys::enter);
  rig.pc.machine().clock().scheduleAt(start + ManagerRig::seconds(0.8), [&] { editing = rig.render(); });
  press(rig, keys::enter, 1.0);
  rig.pc.machine().clock().scheduleAt(start + ManagerRig::seconds(1.8), [&] { after = rig.render(); });
  press(rig, keys::f5, 1.0);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);

  // All eight pixels set in each row of the cell: the pattern of a cell filled with one colour.
  const Glyph solid = [] {
    Glyph rows{};
    rows.fill(0xFF);
    return rows;
  }();
  // Column 20 lies past the nine characters of the remark, so white there can only come from the
  // bar.
  EXPECT_EQ(cellRows(before, row, column + 20, screen::colourWhite), solid) << "the bar stands on the cell";
  EXPECT_TRUE(showsText(editing, row, column, screen::colourYellow, "Door bell"));
  EXPECT_EQ(cellRows(editing, row, column + 9, screen::colourWhite), solid) << "the editor's cursor after the text";
  // The text takes offsets 0 to 8 and the editor's cursor 9, so the bare part starts at 10.
  for (int c = column + 10; c < column + screen::remarkCharacters; ++c) {
    EXPECT_EQ(cellRows(editing, row, static_cast<uint8_t>(c), 0), solid) << "column " << c << " is bare";
  }
  // One text row is ten pixels high. The comparison spans the full width, so leftovers beside the
  // remark cell are caught too.
  for (uint16_t y = row * 10; y < row * 10 + 10; ++y) {
    for (uint16_t x = 0; x < 640; ++x) ASSERT_EQ(after.at(x, y), before.at(x, y)) << "pixel " << x << "," << y;
  }
}

TEST_F(ManagerExits, HelpAndPerformanceCloseOnAKeyAndRebuildFromStep3) {
  platform::Picture help;
  platform::Picture performance;
  rig.program.screen.cursorCell = 62;
  press(rig, keys::enter);
  // Enter opens the help at 0.3 s and Esc closes it at 1.3 s, so the picture at 1.0 s shows it
  // open.
  rig.pc.machine().clock().scheduleAt(rig.now() + ManagerRig::seconds(1.0), [&] { help = rig.render(); });
  press(rig, keys::esc, 1.0);  // closes the help
  EXPECT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFromStep3);
  EXPECT_TRUE(showsText(help, 2, 38, 15, "HELP"));
  EXPECT_TRUE(showsText(help, 6, 2, 9, "It is possible to create up to 255 sound patterns"));
  EXPECT_TRUE(showsText(help, 45, 33, 15, "Press any key"));
  // No grey pixel may remain in this cell, where the table header stood.
  EXPECT_EQ(cellRows(help, 29, 2, 7), Glyph{}) << "the manager's picture is gone under the help";

  press(rig, {0x19, 'p'});
  rig.pc.machine().clock().scheduleAt(rig.now() + ManagerRig::seconds(1.0), [&] { performance = rig.render(); });
  press(rig, keys::enter, 1.0);
  // The value returned by the previous call is passed back in, so this run starts with the rebuild
  // that the help asked for.
  EXPECT_EQ(openManagerScreen(rig.program, NextScreen::managerFromStep3), NextScreen::managerFromStep3);
  EXPECT_TRUE(showsText(performance, 2, 34, 15, "PERFORMANCE"));
  EXPECT_TRUE(showsText(performance, 47, 33, 15, "Press any key"));
  // The manager clears the screen before its rebuild from step 3.
  EXPECT_EQ(cellRows(rig.render(), 0, 23, 9), Glyph{});
  // A click on the performance line opens the screen too; a click closes it.
  rig.clickCell(46, 10);
  rig.clickCell(20, 20, 1.0);
  EXPECT_EQ(openManagerScreen(rig.program, NextScreen::managerFromStep3), NextScreen::managerFromStep3);
}

TEST_F(ManagerExits, F6SavesTheScreenAndTheLoopGoesOn) {
  press(rig, keys::f6);
  // F6 does not make the screen return, so F5 has to follow; that it still works shows the loop
  // survived the save.
  press(rig, keys::f5, 1.0);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
  EXPECT_EQ(rig.fileBytes("orvanne.bmp").size(), 153718u);
}

}  // namespace
}  // namespace control
