// Bytes from a terminal in raw mode become the keys a PC keyboard BIOS would give.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/host/runner/terminal_keys.hpp"

namespace platform {
namespace {

constexpr Nanoseconds millisecond = 1'000'000;

struct Typed {
  const char* name;
  // Built from a literal up to its first zero byte, so a row cannot contain one.
  std::string bytes;
  std::vector<PcKey> keys;
};

void PrintTo(const Typed& typed, std::ostream* os) { *os << typed.name; }

class TerminalKeys : public ::testing::TestWithParam<Typed> {};

// Settling at escapeWait ends the wait for more bytes, so a trailing Esc comes out as a key
// instead of staying pending.
TEST_P(TerminalKeys, DecodeToPcKeys) {
  TerminalKeyDecoder decoder;
  decoder.feed(GetParam().bytes, 0);
  decoder.settle(TerminalKeyDecoder::escapeWait);
  EXPECT_EQ(decoder.take(), GetParam().keys);
}

// A hex escape takes in every hex digit after it, so some literals are split: "\xac" "a" must not
// be read as one escape. Ctrl with a letter keeps the letter's scan code and gives 1 to 26 as the
// character, as 0x1A for Ctrl-Z. An unknown sequence is dropped up to its final byte, so the 'x'
// after "[99~" is still typed. Row names become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalKeys,
    ::testing::Values(
        Typed{"Letters", "aZ5>", {{0x1E, 'a'}, {0x2C, 'Z'}, {0x06, '5'}, {0x34, '>'}}},
        Typed{"EnterAsCrOrLf", "\r\n", {pc_key::enter, pc_key::enter}},
        Typed{"BackspaceAsDelOrBs", "\x7f\b", {pc_key::backspace, pc_key::backspace}},
        Typed{"TabAndSpace", "\t ", {pc_key::tab, pc_key::space}},
        Typed{"CtrlLetter", "\x01\x1a", {{0x1E, 0x01}, {0x2C, 0x1A}}},
        Typed{"Arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {pc_key::up, pc_key::down, pc_key::right, pc_key::left}},
        Typed{"ApplicationArrows", "\x1bOA\x1bOD", {pc_key::up, pc_key::left}},
        Typed{"HomeEndEveryWay", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
              {pc_key::home, pc_key::end, pc_key::home, pc_key::end, pc_key::home, pc_key::end, pc_key::home,
               pc_key::end}},
        Typed{"Pages", "\x1b[5~\x1b[6~", {pc_key::pageUp, pc_key::pageDown}},
        Typed{"InsertDelete", "\x1b[2~\x1b[3~", {{0x52, 0}, {0x53, 0}}},
        Typed{"F1ToF4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0x3B, 0}, {0x3C, 0}, {0x3D, 0}, {0x3E, 0}}},
        Typed{"F1ToF4Tilde", "\x1b[11~\x1b[14~", {{0x3B, 0}, {0x3E, 0}}},
        Typed{"F5ToF10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
              {{0x3F, 0}, {0x40, 0}, {0x41, 0}, {0x42, 0}, {0x43, 0}, pc_key::f10}},
        Typed{"LinuxConsoleF1F5", "\x1b[[A\x1b[[E", {pc_key::f1, {0x3F, 0}}},
        Typed{"ModifiersPassedOver", "\x1b[1;5A\x1b[5;2~", {pc_key::up, pc_key::pageUp}},
        Typed{"UnknownSequenceDropped", "\x1b[99~x\x1b[M", {{0x2D, 'x'}}},
        Typed{"CyrillicToCp866", "\xd0\x96\xd1\x8f", {{0, 0x86}, {0, 0xEF}}},
        Typed{"CharacterWithoutCp866Byte", "\xe2\x82\xac" "a", {{0x1E, 'a'}}},
        Typed{"BrokenUtf8LeadPassedOver", "\xff" "b", {{0x30, 'b'}}},
        Typed{"EscThenLetter", "\x1bq", {pc_key::escape, {0x10, 'q'}}},
        Typed{"LoneEscSettles", "\x1b", {pc_key::escape}}),
    [](const ::testing::TestParamInfo<Typed>& info) { return std::string(info.param.name); });

TEST(TerminalKeyTiming, ALoneEscWaitsForWhatMayFollow) {
  TerminalKeyDecoder decoder;
  decoder.feed("\x1b", 0);
  EXPECT_TRUE(decoder.take().empty());
  // The Esc came at time 0, so the deadline equals escapeWait itself.
  EXPECT_EQ(decoder.settleDeadline(), TerminalKeyDecoder::escapeWait);
  decoder.settle(TerminalKeyDecoder::escapeWait - 1);
  EXPECT_TRUE(decoder.take().empty());
  // The limit is inclusive: one nanosecond earlier gave nothing, and now the Esc is a key. With
  // nothing pending there is no deadline either.
  decoder.settle(TerminalKeyDecoder::escapeWait);
  EXPECT_EQ(decoder.take(), std::vector<PcKey>{pc_key::escape});
  EXPECT_FALSE(decoder.settleDeadline().has_value());
}

TEST(TerminalKeyTiming, ASequenceSplitAcrossReadsIsOneKey) {
  TerminalKeyDecoder decoder;
  decoder.feed("\x1b", 0);
  decoder.feed("[", millisecond);
  decoder.feed("2", 2 * millisecond);
  // Settling before the deadline must leave the unfinished sequence whole.
  decoder.settle(2 * millisecond);
  EXPECT_TRUE(decoder.take().empty());
  // The pieces add up to Esc [ 2 1 ~, which is F10. Had any piece been decoded alone, Esc and text
  // would appear instead.
  decoder.feed("1~", 3 * millisecond);
  EXPECT_EQ(decoder.take(), std::vector<PcKey>{pc_key::f10});
}

TEST(TerminalKeyTiming, ACharacterSplitAcrossReadsIsOneKey) {
  TerminalKeyDecoder decoder;
  // 0xD0 opens a two-byte UTF-8 character and gives nothing alone. With 0x96 it makes the letter
  // whose CP866 byte is 0x86, and the scan code is 0.
  decoder.feed("\xd0", 0);
  EXPECT_TRUE(decoder.take().empty());
  decoder.feed("\x96", millisecond);
  EXPECT_EQ(decoder.take(), (std::vector<PcKey>{{0, 0x86}}));
}

TEST(TerminalKeyTiming, ASequenceCutShortIsEscAndText) {
  TerminalKeyDecoder decoder;
  decoder.feed("\x1b[1", 0);
  // When the wait runs out, the held bytes are not lost: Esc becomes its own key, and '[' and '1'
  // follow as typed characters with their usual scan codes.
  decoder.settle(TerminalKeyDecoder::escapeWait);
  EXPECT_EQ(decoder.take(), (std::vector<PcKey>{pc_key::escape, {0x1A, '['}, {0x02, '1'}}));
}

}  // namespace
}  // namespace platform
