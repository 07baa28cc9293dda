// A key script played on the PC's clock: each event reaches the BIOS or the mouse driver at its time.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/keyboard_buffer.hpp"
#include "platform/host/runner/script_player.hpp"
#include "platform/pc/pc.hpp"

namespace platform {
namespace {

constexpr Nanoseconds millisecond = 1'000'000;

class ScriptPlayer : public ::testing::Test {
 protected:
  // A failed ASSERT leaves only this helper, not the calling test; the script is then not
  // scheduled.
  void play(const std::string& text) {
    const KeyScriptResult parsed = parseKeyScript(text, "test.keys");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    scheduleKeyScript(pc, parsed.script);
  }
  // Sets an alarm on the machine's clock and idles until it fires. The alarm is added after the
  // script's events, and the tests count on events due at exactly that time having run too. The
  // captured flag outlives its use because the loop does not end before the alarm has run.
  void runUntil(Nanoseconds when) {
    bool reached = false;
    pc.machine().clock().scheduleAt(when, [&] { reached = true; });
    while (!reached) pc.machine().idle();
  }
  // The keys in the buffer, taken out.
  std::vector<uint16_t> takeKeys() {
    // Taking the keys out empties the buffer, so a later call shows only what has arrived since.
    std::vector<uint16_t> keys;
    while (const std::optional<uint16_t> key = removeKey(pc.machine().memory())) keys.push_back(*key);
    return keys;
  }

  Pc pc{PcOptions{}};
};

TEST_F(ScriptPlayer, KeysArriveAtTheirTimesAndNotBefore) {
  play("0.5 key Enter\n1.25 key F10\n1.25 key a\n");
  runUntil(500 * millisecond - 1);
  EXPECT_TRUE(takeKeys().empty());
  runUntil(500 * millisecond);
  EXPECT_EQ(takeKeys(), std::vector<uint16_t>{0x1C0D});
  runUntil(1250 * millisecond);
  // Two keys with the same time keep the order of their script lines: F10 is 0x4400, then 'a' is
  // 0x1E61.
  EXPECT_EQ(takeKeys(), (std::vector<uint16_t>{0x4400, 0x1E61}));
}

TEST_F(ScriptPlayer, TextIsTypedOneCharacterAfterAnother) {
  play("1 text Hi ж\n");
  runUntil(1000 * millisecond);
  // The first character comes at the event's own time: scan code 0x23 and 'H' (0x48).
  EXPECT_EQ(takeKeys(), std::vector<uint16_t>{0x2348});
  runUntil(1000 * millisecond + 3 * typingInterval);
  // The other three take one interval each. The Cyrillic letter has no scan code, so its word is
  // just its CP866 byte, 0xA6.
  EXPECT_EQ(takeKeys(), (std::vector<uint16_t>{0x1769, 0x3920, 0x00A6}));
}

TEST_F(ScriptPlayer, TextWaitsForRoomInAFullBufferAndLosesNothing) {
  const std::string text(20, 'x');
  play("0 text " + text + "\n");
  // Forty intervals are more than twenty characters need, so only the full buffer can hold the
  // rest back.
  runUntil(40 * typingInterval);
  EXPECT_EQ(keysWaiting(pc.machine().memory()), 15);
  EXPECT_EQ(pc.bios().keysDropped(), 0u);
  EXPECT_EQ(takeKeys().size(), 15u);
  runUntil(80 * typingInterval);
  // Once there is room the remaining 20 - 15 = 5 characters follow.
  EXPECT_EQ(takeKeys(), std::vector<uint16_t>(5, 0x2D78));
}

TEST_F(ScriptPlayer, SingleKeysBeyondAFullBufferAreDroppedAndCounted) {
  std::string script;
  // All 17 keys fall due at one instant. Unlike text they do not wait: 15 fit and 2 are dropped.
  for (int i = 0; i < 17; ++i) script += "0.1 key b\n";
  play(script);
  runUntil(200 * millisecond);
  EXPECT_EQ(takeKeys().size(), 15u);
  EXPECT_EQ(pc.bios().keysDropped(), 2u);
}

TEST_F(ScriptPlayer, AClickPressesAndReleasesThereAndAMoveOnlyMoves) {
  struct Event {
    uint16_t mask;
    int16_t x, y;
    Nanoseconds at;
  };
  std::vector<Event> events;
  pc.mouse().setEventHandler(mouse_event::moved | mouse_event::leftPressed | mouse_event::leftReleased,
                             [&](uint16_t mask, int16_t x, int16_t y) {
                               events.push_back({mask, x, y, pc.machine().now()});
                             });
  play("0.2 move 10 20\n0.3 click 320 240\n");
  runUntil(400 * millisecond);
  // The move gives one event and the click three: a move to the place, the press, and the release
  // clickHold later.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].mask, mouse_event::moved);
  EXPECT_EQ(events[0].x, 10);
  EXPECT_EQ(events[1].mask, mouse_event::moved);
  EXPECT_EQ(events[2].mask, mouse_event::leftPressed);
  EXPECT_EQ(events[2].x, 320);
  EXPECT_EQ(events[2].y, 240);
  EXPECT_EQ(events[2].at, 300 * millisecond);
  EXPECT_EQ(events[3].mask, mouse_event::leftReleased);
  EXPECT_EQ(events[3].at, 300 * millisecond + clickHold);
}

TEST_F(ScriptPlayer, QuitIsTheCloseRequestAtItsTime) {
  play("2 quit\n");
  // The machine's default break handler would end the process; this one only notes the request.
  Nanoseconds deliveredAt = -1;
  pc.machine().setVector(closeRequestVector, [&] { deliveredAt = pc.machine().now(); });
  runUntil(2 * nanosecondsPerSecond - 1);
  EXPECT_FALSE(pc.machine().closeRequested());
  runUntil(2 * nanosecondsPerSecond + millisecond);
  EXPECT_TRUE(pc.machine().closeRequested());
  // The variable starts at -1, so a handler that was never called fails here as well.
  EXPECT_EQ(deliveredAt, 2 * nanosecondsPerSecond);
}

}  // namespace
}  // namespace platform
