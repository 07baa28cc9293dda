/*
 * Checks the pair of interrupt controllers, from a raised line to the handler the machine calls.
 * Tests raise lines directly, set masks and end interrupts through the ports, and let the machine
 * deliver either with poll or by enabling interrupts again. The handlers record what they saw, and
 * the in-service registers show whether each interrupt was properly ended. Several tests raise
 * requests with interrupts disabled, so that these stay pending and can be inspected, withdrawn or
 * delivered together.
 */
#include "platform/devices/interrupt_controllers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::InterruptControllers;
using platform::Machine;

// `pic` is built on `machine` and must stay declared after it. Masks start at their power-on
// values, so a test has to open any line beyond 0, 1 and 2 itself.
struct InterruptControllersTest : ::testing::Test {
  Machine machine{platform::ClockMode::virtualTime};
  InterruptControllers pic{machine};
  std::vector<uint8_t> delivered;

  // Handlers as the program writes them: note the vector, end the interrupt at the slave (lines 8..15) and
  // the master.
  void installEndingHandlers() {
    for (uint8_t line = 0; line < 16; ++line) {
      const auto vector = static_cast<uint8_t>(line < 8 ? 0x08 + line : 0x70 + line - 8);
      // `vector` and `line` are captured by value because the handler outlives the loop pass that
      // made them.
      machine.setVector(vector, [this, vector, line] {
        delivered.push_back(vector);
        if (line >= 8) machine.out8(0xA0, 0x20);
        machine.out8(0x20, 0x20);
      });
    }
  }
};

TEST_F(InterruptControllersTest, PowerOnMasksAreTheBiosOnes) {
  EXPECT_EQ(machine.in8(0x21), 0xF8);
  EXPECT_EQ(machine.in8(0xA1), 0xFF);
  machine.out8(0x21, 0x5A);
  EXPECT_EQ(machine.in8(0x21), 0x5A);
}

// `maskWrites` are port and value pairs applied over the power-on masks, so an empty list keeps
// those. `expectedVectors` is in order of delivery, which may differ from the order in `raised`.
struct DeliveryCase {
  std::string name;
  std::vector<std::pair<uint16_t, uint8_t>> maskWrites;
  std::vector<uint8_t> raised;
  std::vector<uint8_t> expectedVectors;
};

TEST_F(InterruptControllersTest, DeliversUnmaskedRequestsInPriorityOrder) {
  const std::vector<DeliveryCase> cases = {
      {"timer at power-on", {}, {0}, {0x08}},
      {"line 5 masked at power-on", {}, {5}, {}},
      {"line 5 once unmasked", {{0x21, 0xD8}}, {5}, {0x0D}},
      {"fixed priority on the master", {{0x21, 0x00}}, {7, 5, 1, 0}, {0x08, 0x09, 0x0D, 0x0F}},
      {"slave line 10", {{0xA1, 0xFB}}, {10}, {0x72}},
      {"slave lines rank between 1 and 3", {{0x21, 0x00}, {0xA1, 0x00}}, {3, 10, 1, 9}, {0x09, 0x71, 0x72, 0x0B}},
      {"masking the cascade blocks the slave", {{0x21, 0xFC}, {0xA1, 0x00}}, {10, 9}, {}},
      {"line 2 has no device of its own", {{0x21, 0x00}}, {2}, {}},
      {"a repeated edge before service is one request", {{0x21, 0xD8}}, {5, 5, 5}, {0x0D}},
  };
  for (const DeliveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own machine and controllers, because masks and undelivered requests would
    // otherwise carry over to the next.
    Machine m{platform::ClockMode::virtualTime};
    InterruptControllers controllers{m};
    std::vector<uint8_t> seen;
    // Covers the whole vector table, so that a delivery to an unexpected vector is recorded too.
    for (int v = 0; v < 256; ++v) {
      const auto vector = static_cast<uint8_t>(v);
      m.setVector(vector, [&m, &seen, vector] {
        seen.push_back(vector);
        if (vector >= 0x70) m.out8(0xA0, 0x20);
        m.out8(0x20, 0x20);
      });
    }
    for (const auto& [port, value] : c.maskWrites) m.out8(port, value);
    // The requests must all be pending before the first delivery; only then does the order seen
    // come from priority and not from the order of raising. Enabling interrupts delivers them
    // without a poll.
    m.disableInterrupts();
    for (uint8_t line : c.raised) controllers.raise(line);
    m.enableInterrupts();
    EXPECT_EQ(seen, c.expectedVectors);
    EXPECT_EQ(controllers.inServiceRegister(false), 0);
    EXPECT_EQ(controllers.inServiceRegister(true), 0);
  }
}

TEST_F(InterruptControllersTest, InterruptInServiceBlocksItsLevelAndBelowUntilEndOfInterrupt) {
  machine.out8(0x21, 0x00);
  std::vector<uint8_t> order;
  machine.setVector(0x0B, [&] { order.push_back(3); });  // no end of interrupt
  machine.setVector(0x0D, [&] {
    order.push_back(5);
    machine.out8(0x20, 0x20);
  });
  machine.setVector(0x09, [&] {
    order.push_back(1);
    machine.out8(0x20, 0x20);
  });
  pic.raise(3);
  machine.poll();
  pic.raise(5);
  pic.raise(3);
  machine.poll();
  EXPECT_EQ(order, (std::vector<uint8_t>{3}));
  pic.raise(1);  // more urgent than the one in service
  machine.poll();
  EXPECT_EQ(order, (std::vector<uint8_t>{3, 1}));
  machine.out8(0x20, 0x63);  // specific end of interrupt for line 3
  machine.poll();
  EXPECT_EQ(order, (std::vector<uint8_t>{3, 1, 3}));
  machine.out8(0x20, 0x20);
  machine.poll();
  EXPECT_EQ(order, (std::vector<uint8_t>{3, 1, 3, 5}));
}

TEST_F(InterruptControllersTest, Ocw3SelectsRequestOrInServiceRegister) {
  machine.disableInterrupts();
  pic.raise(0);
  pic.raise(6);  // masked lines still show as requests
  machine.out8(0x20, 0x0A);
  EXPECT_EQ(machine.in8(0x20), 0x41);
  machine.out8(0x20, 0x0B);
  EXPECT_EQ(machine.in8(0x20), 0x00);
  machine.setVector(0x08, [] {});  // leaves line 0 in service
  machine.enableInterrupts();
  EXPECT_EQ(machine.in8(0x20), 0x01);
  machine.out8(0x20, 0x0A);
  EXPECT_EQ(machine.in8(0x20), 0x40);
}

TEST_F(InterruptControllersTest, RequestRegisterShowsTheSlaveOnLineTwo) {
  machine.disableInterrupts();
  machine.out8(0xA1, 0xFD);
  pic.raise(9);
  machine.out8(0x20, 0x0A);
  machine.out8(0xA0, 0x0A);
  EXPECT_EQ(machine.in8(0x20), 0x04);
  EXPECT_EQ(machine.in8(0xA0), 0x02);
}

TEST_F(InterruptControllersTest, LoweredLineWithdrawsItsRequest) {
  machine.out8(0x21, 0xD8);
  installEndingHandlers();
  machine.disableInterrupts();
  pic.raise(5);
  pic.lower(5);
  machine.enableInterrupts();
  EXPECT_TRUE(delivered.empty());
}

TEST_F(InterruptControllersTest, DefaultHandlersEndTheInterrupt) {
  machine.out8(0x21, 0x00);
  machine.out8(0xA1, 0x00);
  for (uint8_t line : {1, 5, 7, 10, 12, 15}) {
    SCOPED_TRACE(static_cast<int>(line));
    pic.raise(line);
    machine.poll();
    EXPECT_EQ(pic.inServiceRegister(false), 0);
    EXPECT_EQ(pic.inServiceRegister(true), 0);
  }
}

TEST_F(InterruptControllersTest, Irq9GoesOnToTheVectorOfIrq2) {
  machine.out8(0xA1, 0xFD);
  int calls = 0;
  // Starts at a value the handler should not find, so that 0 proves the register was read.
  uint8_t slaveInServiceSeen = 0xFF;
  // The program's handler for "IRQ 2": it ends the interrupt at the master only.
  machine.setVector(0x0A, [&] {
    ++calls;
    slaveInServiceSeen = pic.inServiceRegister(true);
    machine.out8(0x20, 0x20);
  });
  pic.raise(9);
  machine.poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(slaveInServiceSeen, 0);  // the BIOS part ended it at the slave first
  EXPECT_EQ(pic.inServiceRegister(false), 0);
  // A second request gets through only if the first was ended at both controllers.
  pic.raise(9);
  machine.poll();
  EXPECT_EQ(calls, 2);
}

TEST_F(InterruptControllersTest, Irq9WithNoProgramHandlerEndsAtBothControllers) {
  machine.out8(0xA1, 0xFD);
  pic.raise(9);
  machine.poll();
  EXPECT_EQ(pic.inServiceRegister(false), 0);
  EXPECT_EQ(pic.inServiceRegister(true), 0);
}

TEST_F(InterruptControllersTest, InitialisationWordsSetTheVectorBase) {
  // This write starts a sequence in which the next three writes to 0x21 are taken as setup words
  // and not as masks. Their order is fixed, and the mask can be written again only after the last.
  machine.out8(0x20, 0x11);  // ICW1: cascade, ICW4 follows
  machine.out8(0x21, 0x50);  // ICW2
  machine.out8(0x21, 0x04);  // ICW3
  machine.out8(0x21, 0x01);  // ICW4
  EXPECT_EQ(machine.in8(0x21), 0x00);  // initialisation clears the mask
  machine.out8(0x21, 0xFE);
  int calls = 0;
  machine.setVector(0x50, [&] {
    ++calls;
    machine.out8(0x20, 0x20);
  });
  pic.raise(0);
  machine.poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pic.vectorBase(false), 0x50);
}

TEST_F(InterruptControllersTest, NothingIsDeliveredWhileInterruptsAreDisabled) {
  installEndingHandlers();
  machine.disableInterrupts();
  pic.raise(0);
  // The poll must deliver nothing and must not lose the request either: enabling interrupts then
  // delivers it once.
  machine.poll();
  EXPECT_TRUE(delivered.empty());
  machine.enableInterrupts();
  EXPECT_EQ(delivered, (std::vector<uint8_t>{0x08}));
}

}  // namespace
