// The actions of the table cells run from the manager's loop: recording, the question before replacing and
// erasing, playing, marking, and editing a remark, with what each leaves in the files and on the screen.

#include "control/pattern_actions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "control/manager_loop.hpp"
#include "control/manager_rig.hpp"
#include "control/manager_text.hpp"
#include "soundcard/card_buffers.hpp"

namespace control {
namespace {

using namespace manager_rig;

constexpr uint8_t lightRed = 12;
constexpr uint8_t white = 15;
// Cells are numbered down the columns, twelve rows to a column: ERASE starts at 12 and PLAY at 24,
// and row 11 of the marking column is 36 + 11 = 47.
constexpr uint8_t recordOfRow0 = 0;
constexpr uint8_t eraseOfRow0 = 12;
constexpr uint8_t playOfRow0 = 24;
constexpr uint8_t remarkOfRow0 = 48;

// Takes raw bytes as text. offset + length must not go past the end of the file, as the iterators
// are not checked.
std::string textAt(const std::vector<uint8_t>& file, std::size_t offset, std::size_t length) {
  return std::string(file.begin() + static_cast<std::ptrdiff_t>(offset),
                     file.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// The samples of a recording are consecutive samples of Line-In: each tells its own position in the input.
int64_t inputPosition(int16_t sample) {
  for (int64_t k = 0; k < 65536; ++k) {
    if (lineSample(static_cast<uint64_t>(k)) == sample) return k;
  }
  // No position among the first 65536 gives this value; the caller's check for a start of at least
  // 0 turns that into a failure.
  return -1;
}

// Tests queue their keys, clicks and snapshots first and then call run(), which returns the screen
// the manager's loop asks for next. Erasing, marking and remarks stay inside the loop, so those
// tests end it with F5, which gives managerFull; recording and playing leave it by themselves with
// managerFromStep8.
class Actions : public ::testing::Test {
 protected:
  NextScreen run() { return openManagerScreen(rig.program, NextScreen::managerFull); }
  // The cursor is written straight into the program's state instead of being moved with arrow
  // keys, while Enter is handled only once the loop runs. Use it once per run(): a second call
  // would overwrite the cell before the first Enter is handled.
  void enterOn(uint8_t cell) {
    rig.program.screen.cursorCell = cell;
    press(rig, keys::enter);
  }
  ManagerRig rig;
};

TEST_F(Actions, RecordingAnEmptySlotAsksNothingAndKeepsTheInputFromThe257thSample) {
  rig.startUp();
  enterOn(recordOfRow0);
  ASSERT_EQ(run(), NextScreen::managerFromStep8);

  const std::vector<uint8_t> file = rig.fileBytes("patterns/patt001.wav");
  // 18432 samples of two bytes take 36864 bytes, which leaves 300 for everything else. The date
  // stands at 37084, the remark at 37112, and the remark's length in the very last byte, 37163.
  ASSERT_EQ(file.size(), 37164u);
  const auto buffer = soundcard::patternBufferBytes(rig.pc.machine().memory(), rig.program.card.buffers);
  // Samples lie in memory with the low byte first. This one fixes where in the input the recording
  // began, which the test cannot know beforehand.
  const int16_t firstRecorded = static_cast<int16_t>(buffer[0] | (buffer[1] << 8));
  const int64_t start = inputPosition(firstRecorded);
  ASSERT_GE(start, 0);
  for (int i = 0; i < 18432; ++i) {
    // The file begins 256 samples into the buffer: its sample 0 is input sample start + 256, and
    // its last, 18431, is start + 18687.
    ASSERT_EQ(rig.fileSample(file, i), lineSample(static_cast<uint64_t>(start + 256 + i))) << "sample " << i;
  }
  EXPECT_EQ(textAt(file, 37084, 18), "10:12  20 Nov 2001");
  EXPECT_EQ(textAt(file, 37112, 11), "Pattern-001");
  EXPECT_EQ(file[37163], 11);
  EXPECT_TRUE(storage::isExisting(rig.program.catalogue, 1));
  EXPECT_TRUE(storage::isMarked(rig.program.catalogue, 1));
  // Back in the loop from step 8: the monitor runs again, the table shows the new pattern.
  press(rig, keys::f5);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFromStep8), NextScreen::managerFull);
  EXPECT_TRUE(showsText(rig.render(), 31, 61, 7, "10:12  20 Nov 2001"));
}

TEST_F(Actions, ReRecordingAsksAndYesKeepsTheRemarkAndRemovesTheCheckFiles) {
  rig.placePattern(1, "Door bell");
  rig.startUp();
  const std::vector<uint8_t> before = rig.fileBytes("patterns/patt001.wav");

  // Right then Enter answers No: the file stays as it was.
  enterOn(recordOfRow0);
  press(rig, keys::right, 0.5);
  press(rig, keys::enter);
  press(rig, keys::f5);
  ASSERT_EQ(run(), NextScreen::managerFull);
  EXPECT_EQ(rig.fileBytes("patterns/patt001.wav"), before);

  std::filesystem::create_directories(rig.scratch.path() / "checks/check001");
  // The content does not matter. The directory must not be empty, so that removing it also means
  // deleting what is inside.
  std::ofstream(rig.scratch.path() / "checks/check001/11201012.wav") << "old";
  enterOn(recordOfRow0);
  press(rig, {0x15, 'y'}, 0.5);
  ASSERT_EQ(run(), NextScreen::managerFromStep8);
  const std::vector<uint8_t> after = rig.fileBytes("patterns/patt001.wav");
  ASSERT_EQ(after.size(), 37164u);
  // New samples make the file differ, yet the remark of the replaced pattern and its length, 9,
  // must come through unchanged.
  EXPECT_NE(after, before);
  EXPECT_EQ(textAt(after, 37112, 9), "Door bell");
  EXPECT_EQ(after[37163], 9);
  EXPECT_FALSE(rig.fileExists("checks/check001"));
}

TEST_F(Actions, TheQuestionStandsWhereTheScreenPutsItAndGoesAway) {
  rig.placePattern(1);
  rig.startUp();
  platform::Picture asked;
  enterOn(eraseOfRow0);
  // The box is on the screen only while run() is going, so a clock event one second ahead copies
  // the picture, and the copy is examined after the loop has ended.
  rig.pc.machine().clock().scheduleAt(rig.now() + ManagerRig::seconds(1.0), [&] { asked = rig.render(); });
  press(rig, keys::esc, 1.0);  // Esc answers No
  press(rig, keys::f5);
  ASSERT_EQ(run(), NextScreen::managerFull);
  EXPECT_TRUE(showsText(asked, 44, 46, lightRed, "ERASE Existing Pattern-001 ?"));
  EXPECT_TRUE(showsText(asked, 45, 53, lightRed, cp866(u8"┌─────┐ ┌────┐").view()));
  EXPECT_TRUE(showsText(asked, 47, 53, lightRed, cp866(u8"└─────┘ └────┘").view()));
  EXPECT_TRUE(showsText(asked, 46, 61, lightRed, cp866(u8"│ No").view()));
  // The focus starts on Yes: its five cells are inverted.
  EXPECT_EQ(cellRows(asked, 46, 55, white), invertedGlyph('Y'));
  // The Yes button spans columns 53 to 59, so its inside is 54 to 58: 'Y' is in 55, and 58 is the
  // blank after the word. Checking both shows that the bar covers more than the letters.
  EXPECT_EQ(cellRows(asked, 46, 58, white), invertedGlyph(' '));
  EXPECT_TRUE(rig.fileExists("patterns/patt001.wav"));
  const platform::Picture& after = rig.render();
  EXPECT_TRUE(showsText(after, 44, 46, 7, "                            "));
  EXPECT_TRUE(showsText(after, 46, 53, 7, "              "));
  EXPECT_EQ(rig.program.screen.boxFlags, 0);
  EXPECT_EQ(rig.program.screen.cursorCell, eraseOfRow0);
}

TEST_F(Actions, ClicksMoveTheCursorThenAskThenAnswer) {
  rig.placePattern(1);
  rig.startUp();
  rig.clickCell(31, 11);  // ERASE of row 0: the cursor moves there
  rig.clickCell(31, 11);  // the second click acts as Enter
  // The No button spans columns 61 to 66, so column 63 of its middle row is inside it.
  rig.clickCell(46, 63, 0.5);  // No: the focus moves there
  rig.clickCell(46, 63);  // and a second click answers
  press(rig, keys::f5);
  ASSERT_EQ(run(), NextScreen::managerFull);
  EXPECT_TRUE(rig.fileExists("patterns/patt001.wav"));
  EXPECT_EQ(rig.program.screen.cursorCell, eraseOfRow0);
}

TEST_F(Actions, ErasingDeletesFileAndCheckFilesAndResetsTheSlot) {
  rig.placePattern(1, "Door bell");
  rig.placePattern(2);
  rig.startUp();
  std::filesystem::create_directories(rig.scratch.path() / "checks/check001");
  std::ofstream(rig.scratch.path() / "checks/check001/11201012.wav") << "old";
  enterOn(eraseOfRow0);
  press(rig, {0x15, 'Y'}, 0.5);
  // Enter on an empty slot's ERASE, PLAY or COMPARE does nothing.
  press(rig, keys::enter, 0.5);
  press(rig, keys::right);
  press(rig, keys::enter);
  press(rig, keys::f5);
  ASSERT_EQ(run(), NextScreen::managerFull);
  EXPECT_FALSE(rig.fileExists("patterns/patt001.wav"));
  EXPECT_FALSE(rig.fileExists("checks/check001"));
  // Only the erased pattern's own directory goes; the parent that holds those of other patterns
  // stays.
  EXPECT_TRUE(rig.fileExists("checks"));
  EXPECT_FALSE(storage::isExisting(rig.program.catalogue, 1));
  EXPECT_FALSE(storage::isMarked(rig.program.catalogue, 1));
  // The slot falls back from "Door bell" (9) to its default remark, "Pattern-001", which has 11
  // characters.
  EXPECT_EQ(storage::patternSlot(rig.program.catalogue, 1).remarkLength, 11);
  EXPECT_TRUE(showsText(rig.render(), 31, 28, 7, "Pattern-001"));
  // Two patterns were placed and one was erased, which leaves one.
  EXPECT_TRUE(showsText(rig.render(), 45, 36, white, "  1"));
}

TEST_F(Actions, PlayingTwoSecondsSendsTheFirst12288SamplesOfThePatternOut) {
  // With the input silent, the first 1000 in the output can be taken as the start of the pattern.
  rig.line.sample = [](uint64_t) { return int16_t{0}; };
  // The ramp outgrows 16 bits and wraps: i = 10589 gives 32767, and i = 10590 gives 32770, stored
  // as -32766. The comparison below casts in the same way, so both sides wrap alike.
  rig.placePattern(1, {}, [](int i) { return static_cast<int16_t>(1000 + 3 * i); });
  rig.startUp();
  // A block is 256 samples, so 48 blocks are 12288 samples. The whole pattern of 18432 samples
  // would be 72 blocks.
  rig.program.settings.durationBlocks = 48;
  enterOn(playOfRow0);
  ASSERT_EQ(run(), NextScreen::managerFromStep8);
  // Let the card's output come up to date.
  press(rig, keys::f5, 1.0);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFromStep8), NextScreen::managerFull);
  const std::vector<int16_t>& out = rig.output.kept;
  const auto first = std::find(out.begin(), out.end(), int16_t{1000});
  ASSERT_NE(first, out.end());
  // One sample more than the 12288 compared, because first[12288] is read after the loop.
  ASSERT_GE(out.end() - first, 12289);
  for (int i = 0; i < 12288; ++i) ASSERT_EQ(first[i], static_cast<int16_t>(1000 + 3 * i)) << "sample " << i;
  // The pattern's next sample must not follow; otherwise playing went past the chosen duration.
  EXPECT_NE(first[12288], static_cast<int16_t>(1000 + 3 * 12288));
}

TEST(Marking, TwelveAtMostWithMmxAndTheMessageUntilAKey) {
  ManagerRig rig;
  // Thirteen patterns exist, but start-up marks twelve of them and leaves 13 out, which sets up
  // the refusal.
  for (int n = 1; n <= 13; ++n) rig.placePattern(n);
  rig.startUp();
  ASSERT_EQ(storage::countMarked(rig.program.catalogue), 12);
  rig.program.manager.tableTop = 2;  // row 11 shows pattern 13
  // Row 11 of the marking column. tableTop is the number shown in row 0, so this row stands for 2
  // + 11 = 13.
  rig.program.screen.cursorCell = 47;
  platform::Picture refused;
  press(rig, keys::enter);
  rig.pc.machine().clock().scheduleAt(rig.now() + ManagerRig::seconds(1.0), [&] { refused = rig.render(); });
  press(rig, keys::esc, 1.0);  // any key takes the message away
  press(rig, keys::f5);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
  EXPECT_TRUE(showsText(refused, 44, 43, lightRed, "You may mark only up to 12 patterns."));
  EXPECT_TRUE(showsText(refused, 46, 54, lightRed, "Press any key"));
  EXPECT_FALSE(storage::isMarked(rig.program.catalogue, 13));
  EXPECT_EQ(rig.program.screen.cursorCell, 47);  // Esc went to the message, not to the loop
  EXPECT_TRUE(showsText(rig.render(), 44, 43, 7, "                                    "));

  // Unmarking pattern 2 (the first row) first lets 13 in.
  rig.program.screen.cursorCell = 36;
  press(rig, keys::enter);
  press(rig, keys::f5);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
  EXPECT_FALSE(storage::isMarked(rig.program.catalogue, 2));
  // The same cell as before. Eleven patterns are marked now, so 13 becomes the twelfth and is
  // accepted.
  rig.program.screen.cursorCell = 47;
  press(rig, keys::enter);
  press(rig, keys::f5);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
  EXPECT_TRUE(storage::isMarked(rig.program.catalogue, 13));
  EXPECT_EQ(storage::countMarked(rig.program.catalogue), 12);
}

TEST(Marking, WithoutMmxANewMarkReplacesTheOld) {
  storage::PatternCatalogue catalogue = storage::makePatternCatalogue(false);
  for (const uint8_t n : {3, 5}) storage::setExists(catalogue, n);
  storage::setMarked(catalogue, 3);
  // The last argument tells whether there is MMX. Without it, marking 5 takes the mark off 3 in
  // the same call, so one mark at most remains.
  EXPECT_EQ(changeMark(catalogue, 5, false), MarkChange::marked);
  EXPECT_FALSE(storage::isMarked(catalogue, 3));
  EXPECT_TRUE(storage::isMarked(catalogue, 5));
  // The same call on a marked pattern takes the mark away, so changeMark works as a switch and its
  // result tells which way it went.
  EXPECT_EQ(changeMark(catalogue, 5, false), MarkChange::unmarked);
  EXPECT_EQ(storage::countMarked(catalogue), 0);

  // With MMX marks add up to twelve.
  catalogue = storage::makePatternCatalogue(true);
  for (uint8_t n = 1; n <= 12; ++n) EXPECT_EQ(changeMark(catalogue, n, true), MarkChange::marked);
  // A refusal changes nothing: the count below is still twelve.
  EXPECT_EQ(changeMark(catalogue, 13, true), MarkChange::refused);
  EXPECT_EQ(storage::countMarked(catalogue), 12);
}

TEST_F(Actions, RemarksAreTypedInLatinAndRussianAndSavedIntoTheFile) {
  rig.placePattern(1, "x");
  rig.startUp();
  platform::Picture editing;
  enterOn(remarkOfRow0);
  // The remark is the single character "x", so this first Backspace already empties it.
  press(rig, keys::backspace, 0.5);
  press(rig, keys::backspace);  // nothing left to take away
  rig.text("ab");
  press(rig, keys::f9);
  // F9 has switched to Russian, where the F key types the Cyrillic letter a: 'f' becomes 0xA0 and
  // 'F' becomes 0x80 in CP866. The digit passes through as it is.
  rig.text("fF1");
  press(rig, keys::esc);  // no cancel
  // Taken while the remark is still being edited, to catch the RUS sign and the yellow text, which
  // are gone or recoloured after Enter.
  rig.pc.machine().clock().scheduleAt(rig.now() + ManagerRig::seconds(4.0), [&] { editing = rig.render(); });
  press(rig, keys::enter, 1.0);
  press(rig, keys::f5);
  ASSERT_EQ(run(), NextScreen::managerFull);

  const std::vector<uint8_t> file = rig.fileBytes("patterns/patt001.wav");
  const std::vector<uint8_t> remark(file.begin() + 37112, file.begin() + 37117);
  EXPECT_EQ(remark, (std::vector<uint8_t>{'a', 'b', 0xA0, 0x80, '1'}));
  EXPECT_EQ(file[37117], 0);
  // The length counts bytes, one per letter in CP866, so the two Cyrillic letters add two: 2 + 2 +
  // 1 = 5.
  EXPECT_EQ(file[37163], 5);
  EXPECT_EQ(rig.program.keyboardMode, screen::KeyboardMode::rus);  // kept for the next editing
  EXPECT_TRUE(showsText(editing, 45, 58, white, "RUS"));
  EXPECT_TRUE(showsText(editing, 45, 63, 14, "F9"));
  EXPECT_TRUE(showsText(editing, 31, 28, 14, "ab"));
  const platform::Picture& after = rig.render();
  EXPECT_TRUE(showsText(after, 45, 54, 7, "            "));
  // The table shows the remark in white, under the cursor bar that stands on the REMARK cell again.
  const std::array<uint8_t, 5> shown{'a', 'b', 0xA0, 0x80, '1'};
  // The cursor bar inverts the cells, so the letters are the black pixels, colour 0, on a white
  // ground.
  EXPECT_TRUE(showsText(after, 31, 28, 0, shown));
  // Column 33 is 28 + 5, the first cell after the remark: the bar goes on past the end of the
  // text.
  EXPECT_EQ(cellRows(after, 31, 33, white), invertedGlyph(0));
}

TEST_F(Actions, AClickEndsTheEditingOfAnEmptySlotWhichStaysInMemory) {
  rig.startUp();
  enterOn(remarkOfRow0);
  // Three Backspaces cut the default "Pattern-001" down to "Pattern-", to which "Bell" is then
  // added.
  press(rig, keys::backspace, 0.5);
  press(rig, keys::backspace);
  press(rig, keys::backspace);
  rig.text("Bell");
  // The click ends the editing as Enter would, keeping what was typed.
  rig.click(600, 470);
  press(rig, keys::f5);
  ASSERT_EQ(run(), NextScreen::managerFull);
  const storage::PatternSlot& slot = storage::patternSlot(rig.program.catalogue, 1);
  EXPECT_EQ(slot.remarkLength, 12);  // "Pattern-" and "Bell"
  EXPECT_EQ(std::string(slot.remarkText.begin(), slot.remarkText.begin() + 12), "Pattern-Bell");
  // The slot has no recording, so there is no file to save the remark in, and none may be created
  // for it.
  EXPECT_FALSE(rig.fileExists("patterns/patt001.wav"));

  // Recording into the slot stores the remark typed for it.
  enterOn(recordOfRow0);
  // The slot is still empty in spite of its new remark, so recording asks no question and needs no
  // further key.
  ASSERT_EQ(run(), NextScreen::managerFromStep8);
  const std::vector<uint8_t> file = rig.fileBytes("patterns/patt001.wav");
  EXPECT_EQ(textAt(file, 37112, 12), "Pattern-Bell");
  EXPECT_EQ(file[37163], 12);
}

}  // namespace
}  // namespace control
