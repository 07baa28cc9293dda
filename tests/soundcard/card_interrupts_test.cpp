// The card's interrupt line at the two controllers, on every line the card can be set to, and the
// acknowledgement at the card.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "card_rig.hpp"
#include "soundcard/card_interrupts.hpp"
#include "soundcard/streaming.hpp"

namespace soundcard_test {
namespace {

struct LineCase {
  uint8_t interruptSetup;
  uint16_t irqLine;
  bool slave;       // the controller whose mask holds the line's bit
  uint8_t maskBit;  // that bit
};

// IRQ 2 is line 9 on the AT: its bit is the second controller's bit 1.
constexpr std::array<LineCase, 4> lines{{
    {0x01, 2, true, 0x02},
    {0x02, 5, false, 0x20},
    {0x04, 7, false, 0x80},
    {0x08, 10, true, 0x04},
}};

constexpr uint8_t cascadeBit = 0x04;

TEST(CardInterrupts, MaskAndUnmaskChangeOnlyTheLinesBitAndNeverMaskTheCascade) {
  for (const LineCase& line : lines) {
    SCOPED_TRACE(testing::Message() << "IRQ " << line.irqLine);
    CardRig rig({.interruptSetup = line.interruptSetup});
    platform::InterruptControllers& controllers = rig.pc.interrupts();
    // Something else masked the cascade before the program ran; an IRQ 2 card cannot work without it.
    if (line.irqLine == 2) rig.machine.out8(0x21, static_cast<uint8_t>(controllers.maskRegister(false) | cascadeBit));
    const uint8_t master = controllers.maskRegister(false);
    const uint8_t slave = controllers.maskRegister(true);

    soundcard::unmaskCardIrq(rig.machine, rig.state.config);
    const uint8_t unmaskedMaster = line.irqLine == 2 ? static_cast<uint8_t>(master & ~cascadeBit) : master;
    EXPECT_EQ(controllers.maskRegister(false), line.slave ? unmaskedMaster : (master & ~line.maskBit));
    EXPECT_EQ(controllers.maskRegister(true), line.slave ? (slave & ~line.maskBit) : slave);

    soundcard::maskCardIrq(rig.machine, rig.state.config);
    EXPECT_EQ(controllers.maskRegister(false), line.slave ? unmaskedMaster : (master | line.maskBit));
    EXPECT_EQ(controllers.maskRegister(true), line.slave ? (slave | line.maskBit) : slave);
    if (line.slave) {
      EXPECT_EQ(controllers.maskRegister(false) & cascadeBit, 0);
    }
  }
}

TEST(CardInterrupts, TransfersEndThroughTheCardsVectorOnEveryLineAndLeaveNothingInService) {
  for (const LineCase& line : lines) {
    SCOPED_TRACE(testing::Message() << "IRQ " << line.irqLine);
    CardRig rig({.interruptSetup = line.interruptSetup});
    // Two transfers in a row: an end of interrupt left out would hold the second one back.
    for (int round = 0; round < 2; ++round) {
      soundcard::startPatternPlayback(rig.machine, rig.state, 48);
      rig.runUntil(rig.state.transferDone);
      EXPECT_EQ(rig.pc.interrupts().inServiceRegister(false), 0);
      EXPECT_EQ(rig.pc.interrupts().inServiceRegister(true), 0);
      EXPECT_EQ(rig.pc.card().interruptStatus(), 0);
    }
    soundcard::haltCardActivity(rig.machine, rig.state);
    EXPECT_FALSE(rig.pc.card().transferRunning());
    const bool maskedThere = (rig.pc.interrupts().maskRegister(line.slave) & line.maskBit) != 0;
    EXPECT_TRUE(maskedThere);
    EXPECT_EQ(rig.pc.interrupts().maskRegister(false) & cascadeBit, 0);
  }
}

TEST(CardInterrupts, TheVectorAsFoundComesBack) {
  CardRig rig;
  int calls = 0;
  rig.machine.setVector(rig.state.config.irqVector, [&calls] { ++calls; });
  soundcard::saveCardVector(rig.machine, rig.state);
  soundcard::startPatternPlayback(rig.machine, rig.state, 48);
  rig.runUntil(rig.state.transferDone);
  EXPECT_EQ(calls, 0);
  soundcard::restoreCardVector(rig.machine, rig.state);
  rig.machine.vector(rig.state.config.irqVector)();
  EXPECT_EQ(calls, 1);
}

struct AcknowledgeCase {
  std::array<uint8_t, 2> forceCommands;
  uint8_t pendingAfter;
};

// The status register says which kind is pending; the 16-bit one is acknowledged first.
TEST(CardInterrupts, AcknowledgeTakesTheKindTheStatusNames) {
  const std::array<AcknowledgeCase, 3> cases{{{{0xF2, 0xF2}, 0x00}, {{0xF3, 0xF3}, 0x00}, {{0xF2, 0xF3}, 0x01}}};
  for (const AcknowledgeCase& c : cases) {
    CardRig rig;
    for (uint8_t command : c.forceCommands) soundcard::writeDsp(rig.machine, rig.state.config, command);
    soundcard::acknowledgeCardInterrupt(rig.machine, rig.state.config);
    EXPECT_EQ(rig.pc.card().interruptStatus(), c.pendingAfter);
  }
}

}  // namespace
}  // namespace soundcard_test
