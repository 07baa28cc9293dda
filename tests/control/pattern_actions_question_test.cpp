/*
 * Checks how the yes/no box turns a key word or a click into a step. questionKey and questionClick
 * take the box's flag byte by reference, change the focus and click bits in it, and return an
 * optional answer together with whether the focus moved. Where a test makes several calls on one
 * flag byte, each expectation rests on what the calls before it left there.
 */
#include "control/pattern_actions_question.hpp"

#include <gtest/gtest.h>

namespace control {
namespace {

using namespace screen::box_flags;
constexpr uint8_t boxOpenedFlags = opening;
constexpr uint8_t boxOpen = open;
constexpr uint8_t boxFocusNo = focusNo;
constexpr uint8_t boxNoClicked = noClicked;
constexpr uint8_t boxYesClicked = yesClicked;

// The scan code is in the high byte and the character in the low one: 0x1579 is scan code 0x15
// with 'y' (0x79). The arrows have character 0, so only the scan code tells them apart.
constexpr uint16_t keyLeft = 0x4B00;
constexpr uint16_t keyRight = 0x4D00;
constexpr uint16_t keyEnter = 0x1C0D;
constexpr uint16_t keyEsc = 0x011B;
constexpr uint16_t keyY = 0x1579;
constexpr uint16_t keyShiftY = 0x1559;
constexpr uint16_t keyN = 0x316E;
constexpr uint16_t keyShiftN = 0x314E;
constexpr uint16_t keyA = 0x1E61;

TEST(Question, RightThenEnterAnswersNo) {
  uint8_t flags = boxOpenedFlags;
  const QuestionStep moved = questionKey(flags, keyRight);
  EXPECT_TRUE(moved.focusMoved);
  EXPECT_FALSE(moved.answer);
  EXPECT_EQ(flags, boxOpen | boxFocusNo);
  EXPECT_EQ(questionKey(flags, keyEnter).answer, Answer::no);
}

TEST(Question, EnterAnswersWithTheFocusedButton) {
  uint8_t flags = boxOpenedFlags;
  EXPECT_EQ(questionKey(flags, keyEnter).answer, Answer::yes);
  questionKey(flags, keyLeft);
  questionKey(flags, keyLeft);
  EXPECT_EQ(questionKey(flags, keyEnter).answer, Answer::yes);
}

TEST(Question, LettersAndEscAnswerWhateverTheFocus) {
  for (const uint8_t start : {boxOpenedFlags, static_cast<uint8_t>(boxOpen | boxFocusNo)}) {
    for (const uint16_t yes : {keyY, keyShiftY}) {
      // A fresh copy for each key, because questionKey may change the flags it is given.
      uint8_t flags = start;
      EXPECT_EQ(questionKey(flags, yes).answer, Answer::yes);
    }
    for (const uint16_t no : {keyN, keyShiftN, keyEsc}) {
      uint8_t flags = start;
      EXPECT_EQ(questionKey(flags, no).answer, Answer::no);
    }
  }
}

TEST(Question, OtherKeysAreIgnored) {
  // Ctrl+M is character 13 too, but the box takes any 13 as Enter; a plain letter and an extended key do nothing.
  for (const uint16_t key : {keyA, uint16_t{0x4800}, uint16_t{0x3B00}, uint16_t{0x0E08}}) {
    uint8_t flags = boxOpenedFlags;
    const QuestionStep step = questionKey(flags, key);
    EXPECT_FALSE(step.answer) << std::hex << key;
    EXPECT_FALSE(step.focusMoved);
    EXPECT_EQ(flags, boxOpenedFlags);
  }
}

TEST(Question, AClickOnTheOtherButtonMovesTheFocusASecondAnswers) {
  uint8_t flags = boxOpenedFlags | boxNoClicked;
  const QuestionStep first = questionClick(flags);
  EXPECT_FALSE(first.answer);
  EXPECT_TRUE(first.focusMoved);
  EXPECT_EQ(flags, boxOpen | boxFocusNo);  // both click bits cleared

  // The first click's bit was cleared, so it is set again. The focus is on No by now, and the same
  // bit answers.
  flags |= boxNoClicked;
  EXPECT_EQ(questionClick(flags).answer, Answer::no);

  flags = boxOpen | boxFocusNo | boxYesClicked;
  EXPECT_FALSE(questionClick(flags).answer);
  EXPECT_EQ(flags, boxOpenedFlags);
  flags |= boxYesClicked;
  EXPECT_EQ(questionClick(flags).answer, Answer::yes);
}

}  // namespace
}  // namespace control
