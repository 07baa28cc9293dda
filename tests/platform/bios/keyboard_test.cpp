#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "bios_fixture.hpp"
#include "platform/bios/bios.hpp"
#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/keyboard_buffer.hpp"

namespace platform {
namespace {

constexpr uint32_t head = bios_data::physical(bios_data::keyboardHead);
constexpr uint32_t tail = bios_data::physical(bios_data::keyboardTail);

uint16_t keyNumber(int k) { return static_cast<uint16_t>(0x1E00 + 0x61 + k); }  // scan 0x1E, 'a' + k

struct KeyboardFixture : ::testing::Test {
  Machine machine{ClockMode::virtualTime};
  Bios bios{machine, testing::startingAt({2001, 11, 20, 10, 12, 13})};

  void push(int k) { bios.pushKey(static_cast<uint8_t>(keyNumber(k) >> 8), static_cast<uint8_t>(keyNumber(k))); }
};

TEST_F(KeyboardFixture, PowerOnStateIsAnEmptyRingAtThePcAddresses) {
  const ConventionalMemory& memory = machine.memory();
  EXPECT_EQ(memory.read16(head), 0x1E);
  EXPECT_EQ(memory.read16(tail), 0x1E);
  EXPECT_EQ(memory.read16(0x480), 0x1E);
  EXPECT_EQ(memory.read16(0x482), 0x3E);
  EXPECT_FALSE(bios.checkKeystroke());
}

// Keys pushed, keys taken in between, and what the ring then holds, in the data area and through INT 16h.
struct RingCase {
  const char* name;
  int takenFirst;  // pushed and taken before the pushes under test, to move the ring's start
  int pushed;
  int stored;
  uint16_t tailAfter;
};

TEST_F(KeyboardFixture, TheRingHoldsFifteenKeysInOrderAndDropsTheRestWithABeep) {
  const RingCase cases[] = {
      {"one key", 0, 1, 1, 0x20},
      {"fifteen fill it", 0, 15, 15, 0x3C},
      {"the sixteenth is dropped", 0, 16, 15, 0x3C},
      {"twenty: five dropped", 0, 20, 15, 0x3C},
      {"wrapping past the end", 10, 15, 15, 0x30},  // start at word 10: 15 keys end at word 9
      {"wrapping, full", 10, 17, 15, 0x30},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine fresh(ClockMode::virtualTime);
    Bios freshBios(fresh, testing::startingAt({2001, 11, 20, 10, 12, 13}));
    for (int k = 0; k < c.takenFirst; ++k) {
      freshBios.pushKey(0x39, ' ');
      ASSERT_TRUE(freshBios.getKeystroke());
    }
    for (int k = 0; k < c.pushed; ++k) {
      freshBios.pushKey(static_cast<uint8_t>(keyNumber(k) >> 8), static_cast<uint8_t>(keyNumber(k)));
    }
    EXPECT_EQ(keysWaiting(fresh.memory()), c.stored);
    EXPECT_EQ(freshBios.keysDropped(), static_cast<uint32_t>(c.pushed - c.stored));
    EXPECT_EQ(fresh.memory().read16(tail), c.tailAfter);
    // The oldest key sits at the head word, where a program reading the data area finds it.
    EXPECT_EQ(fresh.memory().read16(bios_data::physical(fresh.memory().read16(head))), keyNumber(0));
    for (int k = 0; k < c.stored; ++k) EXPECT_EQ(freshBios.getKeystroke(), keyNumber(k)) << "key " << k;
    EXPECT_FALSE(freshBios.checkKeystroke());
  }
}

TEST_F(KeyboardFixture, CheckLeavesTheKeyAndGetRemovesIt) {
  bios.pushKey(0x1C, 13);
  bios.pushKey(0x3B, 0);
  EXPECT_EQ(bios.checkKeystroke(), 0x1C0D);
  EXPECT_EQ(bios.checkKeystroke(), 0x1C0D);
  EXPECT_EQ(bios.getKeystroke(), 0x1C0D);
  EXPECT_EQ(bios.checkKeystroke(), 0x3B00);
  EXPECT_EQ(bios.getKeystroke(), 0x3B00);
  EXPECT_FALSE(bios.checkKeystroke());
}

TEST_F(KeyboardFixture, CopyingTheHeadIntoTheTailEmptiesTheRingAndItFillsAgainAfterwards) {
  for (int k = 0; k < 15; ++k) push(k);
  // What the program does: with interrupts disabled, tail = head.
  machine.disableInterrupts();
  machine.memory().write16(tail, machine.memory().read16(head));
  machine.enableInterrupts();
  EXPECT_FALSE(bios.checkKeystroke());
  EXPECT_EQ(keysWaiting(machine.memory()), 0);
  // The full ring's fifteen slots are free again, wherever the pointers now stand.
  for (int k = 0; k < 16; ++k) push(k);
  EXPECT_EQ(keysWaiting(machine.memory()), 15);
  EXPECT_EQ(bios.keysDropped(), 1u);
  EXPECT_EQ(bios.getKeystroke(), keyNumber(0));
}

TEST_F(KeyboardFixture, GetWaitsInMachineTimeForAKeyTypedLater) {
  machine.clock().scheduleAt(2 * nanosecondsPerSecond, [this] { bios.pushKey(0x01, 27); });
  EXPECT_EQ(bios.getKeystroke(), 0x011B);
  EXPECT_EQ(machine.now(), 2 * nanosecondsPerSecond);
}

// The host's keys come in at poll points; checking for a key is one.
class TypingHost : public HostLink {
 public:
  explicit TypingHost(Bios& bios) : bios_(bios) {}
  bool pollInput(Machine&) override {
    if (typed_) return false;
    typed_ = true;
    bios_.pushKey(0x1E, 'a');
    return true;
  }
  void waitForInput(Machine&, Nanoseconds) override {}

 private:
  Bios& bios_;
  bool typed_ = false;
};

TEST_F(KeyboardFixture, CheckingIsAPollPointThatTakesHostInputAndDeliversInterrupts) {
  TypingHost host(bios);
  machine.setHostLink(&host);
  testing::TimerTicks ticks(machine);
  machine.clock().advanceTo(nanosecondsPerSecond);  // a second of computing: 18 ticks are due
  const uint32_t before = testing::ticksInMemory(machine);
  EXPECT_EQ(bios.checkKeystroke(), 0x1E61);
  EXPECT_EQ(testing::ticksInMemory(machine) - before, 18u);
  machine.setHostLink(nullptr);
}

TEST_F(KeyboardFixture, GetGivesUpOnlyWhenTheWaitCannotEnd) {
  // The program's break handler has been called and has returned; the wait must not go on for ever.
  int breakHandlerCalls = 0;
  machine.setVector(closeRequestVector, [&] { ++breakHandlerCalls; });
  machine.requestClose();
  EXPECT_EQ(bios.getKeystroke(), std::nullopt);
  EXPECT_EQ(breakHandlerCalls, 1);
  bios.pushKey(0x1C, 13);
  EXPECT_EQ(bios.getKeystroke(), 0x1C0D);  // a key that is there is still taken

  Machine other(ClockMode::virtualTime);
  Bios otherBios(other, testing::startingAt({2001, 11, 20, 10, 12, 13}));
  testing::TimerTicks ticks(other);
  std::optional<std::optional<uint16_t>> insideHandler;
  other.setVector(Bios::userTickVector, [&] {
    if (!insideHandler) insideHandler = otherBios.getKeystroke();
  });
  testing::runUntil(other, nanosecondsPerSecond);
  ASSERT_TRUE(insideHandler.has_value());
  EXPECT_EQ(*insideHandler, std::nullopt);
}

}  // namespace
}  // namespace platform
