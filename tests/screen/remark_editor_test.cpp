// The remark editor: the keys it takes, the Russian typewriter map, and an editing run on the graphics screen
// that ends by Enter or by a click.

#include "screen/remark_editor.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/colours.hpp"
#include "screen/graphics_text.hpp"
#include "screen/keyboard_mode.hpp"
#include "screen/mouse_handler.hpp"
#include "screen/text_output.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

// Tests the remark editor at three levels: the character map alone, single keys through
// applyRemarkKey, and whole editRemark runs on a simulated PC. A key is one word with the scan
// code in the high byte and the character in the low byte. A run returns only when the editing has
// ended, so its keys, clicks and picture samples are put on the virtual clock before edit() is
// called. The links copy the remark at the moment of the commit, and the checks then compare those
// copies, the sampled picture and the state left behind.
constexpr uint16_t keyWord(uint8_t scanCode, uint8_t character) {
  return static_cast<uint16_t>((scanCode << 8) | character);
}
constexpr uint16_t keyEnter = keyWord(0x1C, 13);
// Carries the same character 13 as Enter, 0x320D against 0x1C0D, so only the scan code tells the
// two apart.
constexpr uint16_t keyCtrlM = keyWord(0x32, 13);
constexpr uint16_t keyBackspace = keyWord(0x0E, 8);
// A function key has character 0, so the editor can know it by its scan code alone.
constexpr uint16_t keyF9 = keyWord(0x43, 0);
constexpr uint16_t keyF1 = keyWord(0x3B, 0);
constexpr uint16_t keyEsc = keyWord(0x01, 27);
constexpr uint16_t keyTab = keyWord(0x0F, 9);

// Owns the length and bytes that ref() opens to the editor. The tests read the result back from
// these same fields, so the object has to outlive every ref taken from it.
struct Remark {
  uint8_t length = 0;
  std::array<uint8_t, remarkCharacters> text{};
  RemarkRef ref() { return RemarkRef{length, text}; }
  // Needs length to be no more than remarkCharacters, or the end iterator would leave the array.
  std::vector<uint8_t> bytes() const { return {text.begin(), text.begin() + length}; }
};

TEST(RussianKeyMap, FollowsTheTypewriterLayout) {
  // Every letter key, lower and upper case, and the signs that move, as the layout's table gives them.
  const std::string keys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ[{]};:'\",<.>`~/?@#$^&|";
  // Entry i is the byte for keys[i]: 'f' at index 5 gives 0xA0, and 'F' at index 31 gives 0x80.
  const std::array<uint8_t, 74> bytes{
      0xE4, 0xA8, 0xE1, 0xA2, 0xE3, 0xA0, 0xAF, 0xE0, 0xE8, 0xAE, 0xAB, 0xA4, 0xEC, 0xE2, 0xE9, 0xA7, 0xA9, 0xAA,
      0xEB, 0xA5, 0xA3, 0xAC, 0xE6, 0xE7, 0xAD, 0xEF, 0x94, 0x88, 0x91, 0x82, 0x93, 0x80, 0x8F, 0x90, 0x98, 0x8E,
      0x8B, 0x84, 0x9C, 0x92, 0x99, 0x87, 0x89, 0x8A, 0x9B, 0x85, 0x83, 0x8C, 0x96, 0x97, 0x8D, 0x9F, 0xE5, 0x95,
      0xEA, 0x9A, 0xA6, 0x86, 0xED, 0x9D, 0xA1, 0x81, 0xEE, 0x9E, 0xF1, 0xF0, 0x2E, 0x2C, 0x22, 0xFC, 0x3B, 0x3A,
      0x3F, 0x2F};
  ASSERT_EQ(keys.size(), bytes.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    // The map begins at the space, code 32, so 'f' (102) is looked up at index 70.
    EXPECT_EQ(russianKeyMap[static_cast<uint8_t>(keys[i]) - 32], bytes[i]) << "key " << keys[i];
  }
  // The other 21 keys type themselves.
  for (const char same : std::string(" !%()*+-0123456789=\\_")) {
    EXPECT_EQ(russianKeyMap[static_cast<uint8_t>(same) - 32], static_cast<uint8_t>(same)) << "key " << same;
  }
  // The 74 keys that change and the 21 that do not make 95, which is every printable code from 32
  // to 126.
  EXPECT_EQ(russianKeyMap.size(), 95u);
}

TEST(RussianKeyMap, OnlyKeysBelow127AreMappedAndOnlyInRus) {
  EXPECT_EQ(typedByte(KeyboardMode::rus, 'f'), 0xA0);
  EXPECT_EQ(typedByte(KeyboardMode::rus, 'F'), 0x80);
  EXPECT_EQ(typedByte(KeyboardMode::lat, 'f'), 'f');
  // 127 would be index 95, one past the map's end, so it is the first code that has to bypass the
  // lookup.
  for (const uint8_t high : {uint8_t{127}, uint8_t{0x80}, uint8_t{0xE0}, uint8_t{0xFF}}) {
    EXPECT_EQ(typedByte(KeyboardMode::rus, high), high);
    EXPECT_EQ(typedByte(KeyboardMode::lat, high), high);
  }
}

// One key press: the remark and mode before it, and the effect, remark and mode expected after it.
struct KeyCase {
  const char* name;
  KeyboardMode mode;
  std::vector<uint8_t> before;
  uint16_t key;
  RemarkKeyEffect effect;
  std::vector<uint8_t> after;
  KeyboardMode modeAfter;
};

class RemarkKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RemarkKeys, ChangeTheRemarkAsTheEditorTakesThem) {
  const KeyCase& c = GetParam();
  Remark remark;
  // The copy below is unchecked, so a case may give at most remarkCharacters bytes.
  remark.length = static_cast<uint8_t>(c.before.size());
  std::copy(c.before.begin(), c.before.end(), remark.text.begin());
  KeyboardMode mode = c.mode;
  EXPECT_EQ(applyRemarkKey(c.key, mode, remark.ref()), c.effect);
  EXPECT_EQ(remark.bytes(), c.after);
  EXPECT_EQ(mode, c.modeAfter);
  // Unused bytes stay zero, so Backspace has to clear the byte it drops as well as lower the
  // length. With a full remark there is nothing left to check here.
  for (size_t i = remark.length; i < remark.text.size(); ++i) ASSERT_EQ(remark.text[i], 0) << "byte " << i;
}

// A full remark and one with a single free place: the two sides of the limit that typing and
// Backspace cross.
const std::vector<uint8_t> full(32, 'x');
std::vector<uint8_t> fullLess1() { return std::vector<uint8_t>(31, 'x'); }

// Each row becomes a test of its own, named by the function at the end, so the names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, RemarkKeys,
    ::testing::Values(
        KeyCase{"LatinLetter", KeyboardMode::lat, {'a'}, keyWord(0x30, 'b'), RemarkKeyEffect::typed, {'a', 'b'}, KeyboardMode::lat},
        KeyCase{"RussianLetter", KeyboardMode::rus, {}, keyWord(0x21, 'f'), RemarkKeyEffect::typed, {0xA0}, KeyboardMode::rus},
        KeyCase{"RussianDigit", KeyboardMode::rus, {}, keyWord(0x02, '1'), RemarkKeyEffect::typed, {'1'}, KeyboardMode::rus},
        KeyCase{"AltKeypadCharacter", KeyboardMode::rus, {}, keyWord(0x00, 0xF8), RemarkKeyEffect::typed, {0xF8}, KeyboardMode::rus},
        KeyCase{"ThirtySecond", KeyboardMode::lat, fullLess1(), keyWord(0x2D, 'x'), RemarkKeyEffect::typed, full, KeyboardMode::lat},
        KeyCase{"BeyondThirtyTwo", KeyboardMode::lat, full, keyWord(0x1E, 'a'), RemarkKeyEffect::ignored, full, KeyboardMode::lat},
        KeyCase{"BackspaceWhenFull", KeyboardMode::lat, full, keyBackspace, RemarkKeyEffect::erased, fullLess1(), KeyboardMode::lat},
        KeyCase{"EnterWhenFull", KeyboardMode::lat, full, keyEnter, RemarkKeyEffect::finished, full, KeyboardMode::lat},
        KeyCase{"BackspaceOnEmpty", KeyboardMode::lat, {}, keyBackspace, RemarkKeyEffect::ignored, {}, KeyboardMode::lat},
        KeyCase{"CtrlMIsNoEnter", KeyboardMode::lat, {'a'}, keyCtrlM, RemarkKeyEffect::ignored, {'a'}, KeyboardMode::lat},
        KeyCase{"EscIsNoCancel", KeyboardMode::lat, {'a'}, keyEsc, RemarkKeyEffect::ignored, {'a'}, KeyboardMode::lat},
        KeyCase{"TabIgnored", KeyboardMode::lat, {'a'}, keyTab, RemarkKeyEffect::ignored, {'a'}, KeyboardMode::lat},
        KeyCase{"OtherExtendedKey", KeyboardMode::rus, {'a'}, keyF1, RemarkKeyEffect::ignored, {'a'}, KeyboardMode::rus},
        KeyCase{"F9ToRus", KeyboardMode::lat, {'a'}, keyF9, RemarkKeyEffect::modeToggled, {'a'}, KeyboardMode::rus},
        KeyCase{"F9ToLat", KeyboardMode::rus, {'a'}, keyF9, RemarkKeyEffect::modeToggled, {'a'}, KeyboardMode::lat}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A length above 32 never comes from the catalogue, which cuts it; Backspace still stays inside the 32 bytes
// and takes the last character the screen shows.
TEST(RemarkKeyBounds, BackspaceAfterALengthAbove32StaysInsideTheText) {
  // Pads the text to 256 bytes, so that any index an 8-bit length can give still lands inside the
  // struct. An erase at 254, from length 255, would hit after[222] and show up as a changed 0xAA.
  struct Guarded {
    std::array<uint8_t, remarkCharacters> text{};
    std::array<uint8_t, 256 - remarkCharacters> after{};
  } guarded;
  guarded.text.fill('x');
  guarded.after.fill(0xAA);
  for (const uint8_t foreignLength : {uint8_t{33}, uint8_t{200}, uint8_t{255}}) {
    uint8_t length = foreignLength;
    KeyboardMode mode = KeyboardMode::lat;
    EXPECT_EQ(applyRemarkKey(keyBackspace, mode, RemarkRef{length, guarded.text}), RemarkKeyEffect::erased);
    // All three lengths end at 31, as if cut to 32 before the erase; a plain decrement would give
    // 32, 199 and 254.
    EXPECT_EQ(length, 31);
    EXPECT_EQ(guarded.text[31], 0);
    // Puts the character back, so that the next length has to clear it again.
    guarded.text[31] = 'x';
    for (const uint8_t byte : guarded.after) ASSERT_EQ(byte, 0xAA) << "from length " << int{foreignLength};
  }
}

// An editing run on the graphics screen: the remark of table row 2 on a drawn row of text.
class EditorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    enterGraphicsScreen(machine.state);
    // Copies the bytes at the time of the call, so the number of entries is the number of commits
    // and later changes to the remark cannot alter them.
    links.commitRemark = [this] { commits.push_back(remark.bytes()); };
    // Passes all 32 bytes, the zeros past the length included, rather than only the remark's own
    // characters.
    links.drawPatternTable = [this] {
      ++tableDraws;
      // What the table shows afterwards: the remark as committed, in white.
      writeText(machine.state, 33, 28, colourWhite, std::span<const uint8_t>(remark.text));
    };
    remark.length = 2;
    remark.text[0] = 'o';
    remark.text[1] = 'k';
  }
  // Seconds are absolute virtual time: 0.1 becomes 100,000,000 ns. Keys arrive in order of time,
  // not in the order of these calls.
  void keyAt(double seconds, uint8_t scanCode, uint8_t character) {
    machine.at(static_cast<platform::Nanoseconds>(seconds * 1e9),
               [this, scanCode, character] { machine.pc.bios().pushKey(scanCode, character); });
  }
  // Table row 2 lies on screen row 33, since table row 0 is on row 31. Schedule an Enter or a
  // click first: without one the wait lasts until TestPc asks to close after a minute, and
  // ProgramEnded is thrown.
  void edit() { editRemark(machine.state, mode, 2, remark.ref(), links); }

  testing::TestPc machine;
  Remark remark;
  KeyboardMode mode = KeyboardMode::lat;
  RemarkEditorLinks links;
  std::vector<std::vector<uint8_t>> commits;
  int tableDraws = 0;
  // The mouse handler is given the addresses of these two, so they live in the fixture and not in
  // a passing temporary.
  uint16_t pendingEvent = 0;
  uint8_t source = 0;
  int16_t shownDuring = 0;
};

TEST_F(EditorRun, TypesInYellowAtTheEndOfTheRemarkAndCommitsOnEnter) {
  // The remark grows from "ok" to "okb"; F9 switches to rus, 'f' adds 0xA0, Backspace takes it off
  // again, and 'F' adds 0x80.
  keyAt(0.1, 0x30, 'b');
  keyAt(0.2, 0x43, 0);
  keyAt(0.3, 0x21, 'f');
  keyAt(0.4, 0x0E, 8);
  keyAt(0.5, 0x21, 'F');
  platform::Picture during;
  // Sampled between the last typed key and Enter. The picture is copied, because render() returns
  // a reference to the renderer's own picture, which the later render() draws anew.
  machine.at(static_cast<platform::Nanoseconds>(0.6e9), [&] { during = machine.render(); });
  keyAt(0.7, 0x1C, 13);
  edit();
  EXPECT_EQ(commits, (std::vector<std::vector<uint8_t>>{{'o', 'k', 'b', 0x80}}));
  EXPECT_EQ(tableDraws, 1);
  EXPECT_EQ(mode, KeyboardMode::rus);
  // While editing: the remark in yellow from column 28 of row 33, the block cursor after it, the indicator.
  for (const auto& [column, code] : std::vector<std::pair<int, uint8_t>>{{28, 'o'}, {29, 'k'}, {30, 'b'}, {31, 0x80}}) {
    EXPECT_EQ(testing::cellRows(during, 33, static_cast<uint8_t>(column), colourYellow), testing::fontGlyph(code))
        << "column " << column;
  }
  // Four characters from column 28 fill columns 28 to 31, which puts the cursor at 32.
  EXPECT_EQ(testing::cellRows(during, 33, 32, colourWhite), testing::fontGlyph(0xDB));
  // The mode is rus by now, so the R is lit in white and the L is dimmed to grey.
  EXPECT_EQ(testing::cellRows(during, 45, 58, colourWhite), testing::fontGlyph('R'));
  EXPECT_EQ(testing::cellRows(during, 45, 54, colourGrey), testing::fontGlyph('L'));
  EXPECT_EQ(testing::cellRows(during, 45, 63, colourYellow), testing::fontGlyph('F'));
  // Afterwards the indicator is blank and the block gone.
  const platform::Picture& after = machine.render();
  for (uint8_t column = 54; column < 66; ++column) {
    // An array of zeros means that all 80 pixels of the cell have colour 0.
    EXPECT_EQ(testing::cellColours(after, 45, column), (std::array<uint8_t, 80>{})) << "column " << int(column);
  }
  EXPECT_EQ(testing::cellColours(after, 33, 32), (std::array<uint8_t, 80>{}));
  EXPECT_EQ(machine.state.waitingForClick, 0);
}

TEST_F(EditorRun, BackspaceBlanksTheLastCharacterOnTheScreen) {
  keyAt(0.1, 0x0E, 8);
  platform::Picture during;
  machine.at(static_cast<platform::Nanoseconds>(0.2e9), [&] { during = machine.render(); });
  keyAt(0.3, 0x1C, 13);
  edit();
  EXPECT_EQ(commits, (std::vector<std::vector<uint8_t>>{{'o'}}));
  EXPECT_EQ(testing::cellRows(during, 33, 28, colourYellow), testing::fontGlyph('o'));
  EXPECT_EQ(testing::cellRows(during, 33, 29, colourWhite), testing::fontGlyph(0xDB));  // the cursor moved back
  // The cursor stood here after "ok", so moving it back must also clear its old cell.
  EXPECT_EQ(testing::cellColours(during, 33, 30), (std::array<uint8_t, 80>{}));
}

TEST_F(EditorRun, AClickAnywhereCommitsAndThePointerComesBack) {
  installMouseHandler(machine.state, MouseLinks{&pendingEvent, &source});
  // Taken before the run, because the counter has to return to this same value and not to a fixed
  // number.
  const int16_t shownBefore = machine.pc.mouse().showCounter();
  keyAt(0.1, 0x1E, 'a');
  keyAt(0.2, 0x01, 27);  // Esc does not leave
  machine.at(static_cast<platform::Nanoseconds>(0.4e9), [&] {
    shownDuring = machine.pc.mouse().showCounter();
    // Well away from the remark, whose cells span x 224 to 479 and y 330 to 339, so the click's
    // place does not matter.
    machine.pc.mouse().hostMotion(600, 400);
    machine.pc.mouse().hostButton(true);
    machine.pc.mouse().hostButton(false);
  });
  edit();
  EXPECT_EQ(commits, (std::vector<std::vector<uint8_t>>{{'o', 'k', 'a'}}));
  // A lower show counter means that the pointer is hidden while the remark is edited.
  EXPECT_LT(shownDuring, shownBefore);
  EXPECT_EQ(machine.pc.mouse().showCounter(), shownBefore);
  EXPECT_EQ(pendingEvent, 0) << "the click only ended the editing";
}

TEST_F(EditorRun, EmptiedRemarkCommitsLengthZeroWithZeroBytes) {
  keyAt(0.1, 0x0E, 8);
  keyAt(0.2, 0x0E, 8);
  keyAt(0.3, 0x1C, 13);
  edit();
  // Enter commits an empty remark too, and does so once.
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_TRUE(commits[0].empty());
  EXPECT_EQ(remark.length, 0);
  EXPECT_EQ(remark.text, (std::array<uint8_t, remarkCharacters>{}));
}

}  // namespace
}  // namespace screen
