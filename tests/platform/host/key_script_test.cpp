/*
 * Checks the parser for decimal seconds and the key script built on such times. A script line is a
 * time followed by an event, and parsing turns the lines into events sorted by time, each with its
 * line number, or into an error text naming file and line. Tables cover single good and bad lines;
 * the tests after them cover whole scripts, where order and several errors matter, and loading
 * from disk, which has to give the same kind of result.
 */
#include "platform/host/key_script.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/host/decimal_seconds.hpp"
#include "platform/host/scratch_directory.hpp"

namespace platform {
namespace {

struct SecondsCase {
  const char* text;
  // Empty when the text must be refused.
  std::optional<Nanoseconds> value;
};

void PrintTo(const SecondsCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class DecimalSeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(DecimalSeconds, AreExactNanoseconds) { EXPECT_EQ(parseDecimalSeconds(GetParam().text), GetParam().value); }

// Digits may be missing on one side of the point, but not on both. The upper limit itself is
// accepted and one nanosecond more is not. A tenth decimal place is refused rather than rounded,
// as the result could not be exact. Signs, exponents, blanks and a decimal comma are refused too.
INSTANTIATE_TEST_SUITE_P(
    Times, DecimalSeconds,
    ::testing::Values(SecondsCase{"0", 0}, SecondsCase{"0.1", 100'000'000}, SecondsCase{"2.5", 2'500'000'000},
                      SecondsCase{"12.", 12'000'000'000}, SecondsCase{".25", 250'000'000},
                      SecondsCase{"0.000000001", 1}, SecondsCase{"1.999999999", 1'999'999'999},
                      SecondsCase{"007", 7'000'000'000}, SecondsCase{"1000000000", longestTypedTime},
                      SecondsCase{"1000000000.000000001", std::nullopt},
                      SecondsCase{"99999999999999999999999", std::nullopt},
                      SecondsCase{"0.0000000001", std::nullopt}, SecondsCase{"", std::nullopt},
                      SecondsCase{".", std::nullopt}, SecondsCase{"-1", std::nullopt},
                      SecondsCase{"+1", std::nullopt}, SecondsCase{"1e3", std::nullopt},
                      SecondsCase{"1.2.3", std::nullopt}, SecondsCase{" 1", std::nullopt},
                      SecondsCase{"1,5", std::nullopt}));

// Tenths added up one by one stay exact where binary floating point would drift.
TEST(DecimalSecondsSum, HasNoDrift) {
  Nanoseconds sum = 0;
  // Each step adds 100,000,000 ns, and 36,000 of them make 3,600,000,000,000 ns, exactly an hour.
  for (int i = 0; i < 36000; ++i) sum += *parseDecimalSeconds("0.1");
  EXPECT_EQ(sum, 3600 * nanosecondsPerSecond);
}

struct GoodLine {
  const char* line;
  Nanoseconds time;
  ScriptEventKind kind;
  std::vector<PcKey> keys;
  // The defaults let rows for keys and text leave the coordinates out; such events must then carry
  // 0 for both.
  uint16_t x = 0;
  uint16_t y = 0;
};

void PrintTo(const GoodLine& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class GoodScriptLine : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodScriptLine, GivesItsEvent) {
  const GoodLine& c = GetParam();
  const KeyScriptResult parsed = parseKeyScript(c.line, "keys.txt");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  // Has to stop the test on failure, because the next line takes the first event.
  ASSERT_EQ(parsed.script.events.size(), 1u);
  const ScriptEvent& e = parsed.script.events[0];
  EXPECT_EQ(e.time, c.time);
  EXPECT_EQ(e.kind, c.kind);
  EXPECT_EQ(e.keys, c.keys);
  EXPECT_EQ(e.x, c.x);
  EXPECT_EQ(e.y, c.y);
  EXPECT_EQ(e.line, 1u);
}

constexpr Nanoseconds second = nanosecondsPerSecond;

// A key is a scan code and a character byte. `a` and `A` share scan code 0x1E and differ in the
// character, F10 has character 0, and Cyrillic or line-drawing characters have scan code 0 with
// their CP866 byte, such as 0xA6 for ж. Names of keys are taken in either case. A `#` starts a
// comment after a finished key name or coordinates, but is a key of its own after `key` and an
// ordinary character in `text`. One blank after `text` separates; further ones, also at the end,
// are typed.
INSTANTIATE_TEST_SUITE_P(
    Lines, GoodScriptLine,
    ::testing::Values(
        GoodLine{"1 key Enter", second, ScriptEventKind::key, {{0x1C, 13}}},
        GoodLine{"0.5 key esc", second / 2, ScriptEventKind::key, {{0x01, 27}}},
        GoodLine{"2 key F10", 2 * second, ScriptEventKind::key, {{0x44, 0}}},
        GoodLine{"2 key pgdn  # next page", 2 * second, ScriptEventKind::key, {{0x51, 0}}},
        GoodLine{"3 key a", 3 * second, ScriptEventKind::key, {{0x1E, 'a'}}},
        GoodLine{"3 key A", 3 * second, ScriptEventKind::key, {{0x1E, 'A'}}},
        GoodLine{"3 key >", 3 * second, ScriptEventKind::key, {{0x34, '>'}}},
        GoodLine{"3 key #", 3 * second, ScriptEventKind::key, {{0x04, '#'}}},
        GoodLine{"3 key \xD0\xB6", 3 * second, ScriptEventKind::key, {{0x00, 0xA6}}},  // ж
        GoodLine{"\t 4\tkey\tSpace", 4 * second, ScriptEventKind::key, {{0x39, ' '}}},
        GoodLine{"1.25 text Hi!", 1'250'000'000, ScriptEventKind::text, {{0x23, 'H'}, {0x17, 'i'}, {0x02, '!'}}},
        GoodLine{"1 text  a #b ", second, ScriptEventKind::text,
                 {{0x39, ' '}, {0x1E, 'a'}, {0x39, ' '}, {0x04, '#'}, {0x30, 'b'}, {0x39, ' '}}},
        GoodLine{"1 text \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 1", second, ScriptEventKind::text,
                 {{0, 0x8F}, {0, 0xE0}, {0, 0xA8}, {0, 0xA2}, {0, 0xA5}, {0, 0xE2}, {0x39, ' '}, {0x02, '1'}}},
        GoodLine{"1 text \xE2\x95\x94\xC2\xB0", second, ScriptEventKind::text, {{0, 0xC9}, {0, 0xF8}}},  // ╔°
        GoodLine{"1 text a\tb", second, ScriptEventKind::text, {{0x1E, 'a'}, {0x0F, 9}, {0x30, 'b'}}},
        GoodLine{"7 click 639 479", 7 * second, ScriptEventKind::click, {}, 639, 479},
        GoodLine{"7 move 0 0 # corner", 7 * second, ScriptEventKind::move, {}, 0, 0},
        GoodLine{"9.000000001 quit", 9 * second + 1, ScriptEventKind::quit, {}},
        GoodLine{"9 quit\r", 9 * second, ScriptEventKind::quit, {}}));

struct BadScript {
  const char* text;
  const char* error;  // expected in the error text, with the file name and line number
};

// Prints the script itself, so a failing row can be told apart in the test output.
void PrintTo(const BadScript& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class BadScriptLine : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScriptLine, NamesFileAndLine) {
  const KeyScriptResult parsed = parseKeyScript(GetParam().text, "keys.txt");
  EXPECT_FALSE(parsed.ok);
  // A script with an error gives no events at all, so a part of it cannot be played by mistake.
  EXPECT_TRUE(parsed.script.events.empty());
  EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
}

// Comments and empty lines count towards the line number, hence 3 for the `-1` row. Coordinates
// are limited to 0..639 and 0..479, so 640 and 480 are the first values refused. Names of events
// are case-sensitive, unlike names of keys. Text that is not valid UTF-8 is reported as such,
// apart from valid characters that cannot be typed.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadScriptLine,
    ::testing::Values(
        BadScript{"key Enter", "keys.txt:1: bad time \"key\""},
        BadScript{"# start\n\n-1 key Enter", "keys.txt:3: bad time \"-1\""},
        BadScript{"1,5 key Enter", "keys.txt:1: bad time"},
        BadScript{"1", "keys.txt:1: an event must follow the time"},
        BadScript{"1 press Enter", "keys.txt:1: unknown event \"press\""},
        BadScript{"1 Key Enter", "keys.txt:1: unknown event \"Key\""},
        BadScript{"1 key", "keys.txt:1: key needs a key name"},
        BadScript{"1 key F11", "keys.txt:1: unknown key \"F11\""},
        BadScript{"1 key ab", "keys.txt:1: unknown key \"ab\""},
        BadScript{"1 key Enter Esc", "keys.txt:1: unexpected text after the key name"},
        BadScript{"1 key \xE2\x82\xAC", "keys.txt:1: character U+20AC \"\xE2\x82\xAC\" cannot be typed"},  // €
        BadScript{"1 key \xE2\x98\xBA", "keys.txt:1: character U+263A"},  // ☺ is a glyph of control code 1
        BadScript{"1 text", "keys.txt:1: text needs a string"},
        BadScript{"1 text ", "keys.txt:1: text needs a string"},
        BadScript{"1 key Enter\n2 text caf\xC3\xA9", "keys.txt:2: character U+00E9"},  // é: not in CP866
        BadScript{"1 text \xC3", "keys.txt:1: the text is not valid UTF-8"},
        BadScript{"1 text \xC0\xAF", "keys.txt:1: the text is not valid UTF-8"},
        BadScript{"1 text a\x01", "keys.txt:1: character U+0001"},
        BadScript{"1 click 640 0", "keys.txt:1: click needs X Y"},
        BadScript{"1 click 0 480", "keys.txt:1: click needs X Y"},
        BadScript{"1 click 10", "keys.txt:1: click needs X Y"},
        BadScript{"1 move -1 5", "keys.txt:1: move needs X Y"},
        BadScript{"1 move 1 2 3", "keys.txt:1: unexpected text after the coordinates"},
        BadScript{"1 quit now", "keys.txt:1: quit takes nothing after it"}));

TEST(KeyScript, ReportsEveryBadLine) {
  const KeyScriptResult parsed = parseKeyScript("1 key Enter\r\nx\r\n2 quit\r\n3 jump\r\n", "run.keys");
  EXPECT_FALSE(parsed.ok);
  // Compared whole, which also fixes the separator: one line break between messages and none at
  // the end.
  EXPECT_EQ(parsed.error,
            "run.keys:2: bad time \"x\": seconds since the start, such as 2 or 0.25\n"
            "run.keys:4: unknown event \"jump\": key, text, click, move or quit");
}

TEST(KeyScript, OrdersByTimeKeepingTheWrittenOrderAtEqualTimes) {
  // The first three bytes are a UTF-8 byte order mark. Unless it is skipped, the first line does
  // not begin with `#` and would be read as an event.
  const KeyScriptResult parsed = parseKeyScript(
      "\xEF\xBB\xBF# a comment\n"
      "5 key b\n"
      "   # indented comment\n"
      "\n"
      "1 key a\n"
      "5 key c\n"
      "0.5 move 1 2\n",
      "keys.txt");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  std::vector<uint32_t> lines;
  for (const ScriptEvent& e : parsed.script.events) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<uint32_t>{7, 5, 2, 6}));
}

TEST(KeyScript, EmptyScriptHasNoEvents) {
  const KeyScriptResult parsed = parseKeyScript("", "keys.txt");
  EXPECT_TRUE(parsed.ok);
  EXPECT_TRUE(parsed.script.events.empty());
}

TEST(KeyScriptFile, IsReadOrNamedInTheError) {
  const testing::ScratchDirectory directory;
  const std::string path = directory.file("run.keys");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the script is loaded.
  std::ofstream(path) << "0.1 text /i\n0.2 key Enter\n";
  const KeyScriptResult loaded = loadKeyScript(path);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.script.events.size(), 2u);

  std::ofstream(path) << "0.1 key Nope\n";
  const KeyScriptResult bad = loadKeyScript(path);
  // Searching backwards from position 0 can match only at the very start, so the message must
  // begin with the path as given.
  EXPECT_EQ(bad.error.rfind(path + ":1: unknown key", 0), 0u) << bad.error;

  const KeyScriptResult missing = loadKeyScript(directory.file("absent.keys"));
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("absent.keys"), std::string::npos);
  // The system's own reason has to be in the message, beside the file's name.
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace platform
