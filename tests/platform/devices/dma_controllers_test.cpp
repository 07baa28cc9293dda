/*
 * Programs the DMA controllers through their ports, then moves bytes by calling transferToMemory
 * and transferFromMemory directly, as a device would. Each test compares some of the returned byte
 * count, the address and count registers, the mask bits and memory itself. The registers count
 * units, one byte on channels 0..3 and two on 5..7, while the transfer calls take and return
 * bytes. Channel setup goes through the rig's programDma, which leaves the channel unmasked and
 * ready to move data.
 */
#include "platform/devices/dma_controllers.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/devices/card_rig.hpp"

namespace {

using devices_test::Machine;
using platform::DmaControllers;

// The rig is built with its card absent, so the transfers come from the tests themselves. `dma`
// and `machine` refer into `rig` and must stay declared after it, since members are initialised in
// order.
struct DmaTest : ::testing::Test {
  devices_test::CardRig rig{platform::SoundCardConfig{.present = false}};
  DmaControllers& dma = rig.dma;
  Machine& machine = rig.machine;

  // Starts at 1 by default, so that the first bytes differ from cleared memory.
  static std::vector<uint8_t> ramp(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
  }
  std::vector<uint8_t> memoryAt(uint32_t physical, size_t n) {
    std::vector<uint8_t> bytes(n);
    machine.memory().copyOut(physical, bytes.data(), n);
    return bytes;
  }
  // Reads a channel's current address or count through its port, low byte then high byte.
  uint16_t readWord(uint16_t flipFlopPort, uint16_t port) {
    // Any write here resets the flip-flop, so that the next read yields the low byte. The second
    // read of the same port then yields the high byte; without the reset the two could come
    // swapped.
    machine.out8(flipFlopPort, 0);
    const uint8_t low = machine.in8(port);
    return static_cast<uint16_t>(low | (machine.in8(port) << 8));
  }
};

struct ChannelCase {
  uint8_t channel;
  uint32_t physical;
  uint16_t addressPort, countPort, flipFlopPort;
  // On word channels this is the low 16 bits of physical / 2: 0x23450 / 2 = 0x11A28, so 0x1A28.
  // The bit cut off is still held in the page.
  uint16_t addressValue;  // what the address register holds
  uint8_t pageValue;
};

TEST_F(DmaTest, EachChannelTakesAddressPageAndCountAsTheProgramWritesThem) {
  const std::vector<ChannelCase> cases = {
      {0, 0x12340, 0x00, 0x01, 0x0C, 0x2340, 0x01}, {1, 0x2A000, 0x02, 0x03, 0x0C, 0xA000, 0x02},
      {3, 0x9FFF0, 0x06, 0x07, 0x0C, 0xFFF0, 0x09}, {5, 0x23450, 0xC4, 0xC6, 0xD8, 0x1A28, 0x02},
      {6, 0x40000, 0xC8, 0xCA, 0xD8, 0x0000, 0x04}, {7, 0x5FFF0, 0xCC, 0xCE, 0xD8, 0xFFF8, 0x05},
  };
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.channel));
    const uint32_t unit = DmaControllers::unitBytes(c.channel);
    rig.programDma(c.channel, 0x44, c.physical, 8);  // single, write to memory, 8 units
    EXPECT_EQ(dma.channel(c.channel).currentAddress, c.addressValue);
    EXPECT_EQ(dma.channel(c.channel).page, c.pageValue);
    EXPECT_EQ(readWord(c.flipFlopPort, c.addressPort), c.addressValue);
    // The count register holds units minus one, so 8 units read as 7, and as 4 after three have
    // moved.
    EXPECT_EQ(readWord(c.flipFlopPort, c.countPort), 7);
    EXPECT_EQ(machine.in8(DmaControllers::pagePorts[c.channel]), c.pageValue);
    EXPECT_FALSE(dma.isMasked(c.channel));
    EXPECT_EQ(dma.currentPhysicalAddress(c.channel), c.physical);

    // Three units first: the count and address registers move on by three.
    const std::vector<uint8_t> bytes = ramp(8 * unit);
    EXPECT_EQ(dma.transferToMemory(c.channel, bytes.data(), 3 * unit), 3 * unit);
    EXPECT_EQ(readWord(c.flipFlopPort, c.countPort), 4);
    EXPECT_EQ(readWord(c.flipFlopPort, c.addressPort), static_cast<uint16_t>(c.addressValue + 3));
    // The remaining five units must continue where the first three ended; the comparison below
    // sees all eight as one run.
    EXPECT_EQ(dma.transferToMemory(c.channel, bytes.data() + 3 * unit, 5 * unit), 5 * unit);
    EXPECT_EQ(memoryAt(c.physical, 8 * unit), bytes);
  }
}

// One wrap case. `addressValue` is in the channel's own units, words on channels 5 and 7, while
// `expectedPhysical` lists byte addresses.
struct WrapCase {
  uint8_t channel;
  uint16_t addressValue;
  uint8_t page;
  std::vector<uint32_t> expectedPhysical;  // where successive bytes land
};

TEST_F(DmaTest, AddressWrapsInsideItsPage) {
  const std::vector<WrapCase> cases = {
      // Byte channels: 64 KiB pages.
      {1, 0xFFFE, 0x02, {0x2FFFE, 0x2FFFF, 0x20000, 0x20001}},
      {3, 0xFFFF, 0x07, {0x7FFFF, 0x70000, 0x70001, 0x70002}},
      // Word channels: 128 KiB pages, the page's bit 16 ignored.
      {5, 0xFFFF, 0x03, {0x3FFFE, 0x3FFFF, 0x20000, 0x20001}},
      {7, 0x7FFF, 0x02, {0x2FFFE, 0x2FFFF, 0x30000, 0x30001}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.channel));
    const bool words = c.channel >= 4;
    // For channel 5, page 0x03 and address 0xFFFF give 0x30000 | 0x1FFFE = 0x3FFFE. The next word
    // wraps to 0x20000, as page bit 16 plays no part.
    const uint32_t physical = words ? (static_cast<uint32_t>(c.page) << 16) | (static_cast<uint32_t>(c.addressValue) << 1)
                                    : (static_cast<uint32_t>(c.page) << 16) | c.addressValue;
    // Sixteen units are far more than the four bytes moved, so terminal count cannot interfere
    // with the wrap.
    rig.programDma(c.channel, 0x44, physical, 16);
    // programDma writes page = physical >> 16; the case's page may have bit 16 set, so write it as given.
    machine.out8(DmaControllers::pagePorts[c.channel], c.page);
    const std::vector<uint8_t> bytes = {0xA1, 0xB2, 0xC3, 0xD4};
    ASSERT_EQ(dma.transferToMemory(c.channel, bytes.data(), bytes.size()), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
      EXPECT_EQ(machine.memory().read8(c.expectedPhysical[i]), bytes[i]) << "byte " << i;
      // Cases share addresses, so each byte is cleared after its check. Otherwise the 0xA1 that
      // channel 1 leaves at 0x2FFFE would satisfy channel 7's first expectation without any
      // transfer.
      machine.memory().write8(c.expectedPhysical[i], 0);
    }
  }
}

// Each case programs 8 units and offers `offeredUnits` in a single call; `expectedUnits` is how
// many the channel accepts before it stops, if it stops.
struct TerminalCase {
  uint8_t channel;
  uint8_t mode;
  size_t offeredUnits;
  size_t expectedUnits;
  bool maskedAfter;
};

TEST_F(DmaTest, TerminalCountReloadsInAutoInitAndStopsSingleCycle) {
  const std::vector<TerminalCase> cases = {
      {1, 0x54, 20, 20, false}, {5, 0x54, 20, 20, false}, {1, 0x44, 20, 8, true}, {6, 0x44, 20, 8, true},
      {0, 0x44, 8, 8, true},    {3, 0x54, 8, 8, false},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << int(c.channel) << " mode " << int(c.mode));
    const uint32_t unit = DmaControllers::unitBytes(c.channel);
    const uint32_t physical = 0x30000;
    // Clears what the previous case left, as all cases use the same buffer.
    for (uint32_t i = 0; i < 64; ++i) machine.memory().write8(physical + i, 0);
    rig.programDma(c.channel, c.mode, physical, 8);
    const std::vector<uint8_t> bytes = ramp(c.offeredUnits * unit);
    // The status read has a side effect: without it, a terminal-count bit from an earlier case on
    // the same channel could pass for this one's.
    machine.in8(c.channel < 4 ? 0x08 : 0xD0);  // clears the terminal-count bits
    EXPECT_EQ(dma.transferToMemory(c.channel, bytes.data(), bytes.size()), c.expectedUnits * unit);
    EXPECT_EQ(dma.isMasked(c.channel), c.maskedAfter);
    const auto status = machine.in8(c.channel < 4 ? 0x08 : 0xD0);
    EXPECT_NE(status & (1u << (c.channel % 4)), 0u) << "terminal count shows in the status";
    // The buffer holds the last units written at each place: in auto-init the run went round again.
    for (size_t u = 0; u < 8; ++u) {
      // Finds the last unit that landed at place u. With 20 units moved, places 0..3 hold units
      // 16..19 and places 4..7 hold units 12..15.
      size_t last = u;
      while (last + 8 < c.expectedUnits) last += 8;
      for (uint32_t b = 0; b < unit; ++b) {
        EXPECT_EQ(machine.memory().read8(static_cast<uint32_t>(physical + u * unit + b)), bytes[last * unit + b]);
      }
    }
    if (c.maskedAfter) {
      EXPECT_EQ(dma.transferToMemory(c.channel, bytes.data(), unit), 0u) << "a stopped channel moves nothing";
    } else {
      // After 20 units the third round is 4 units in, so the count reads 7 - 4 = 3. After exactly
      // 8 it is back at 7.
      EXPECT_EQ(dma.channel(c.channel).currentCount, 7 - c.expectedUnits % 8) << "reloaded, then counted on";
    }
  }
}

TEST_F(DmaTest, DirectionMaskAndControllerEnableDecideWhatMoves) {
  const std::vector<uint8_t> bytes = ramp(4);
  std::vector<uint8_t> back(4, 0);
  rig.programDma(1, 0x48, 0x30000, 16);  // read from memory
  EXPECT_EQ(dma.transferToMemory(1, bytes.data(), 4), 0u);
  // The refused transfer must not have advanced the channel: the read below has to start at
  // 0x30000 to get these bytes back.
  machine.memory().copyIn(0x30000, bytes.data(), 4);
  EXPECT_EQ(dma.transferFromMemory(1, back.data(), 4), 4u);
  EXPECT_EQ(back, bytes);

  rig.programDma(5, 0x44, 0x40000, 16);
  // Bit 2 sets the mask and bits 1..0 choose the channel within the controller, so 0x05 masks
  // channel 5 and 0x01 unmasks it.
  machine.out8(0xD4, 0x05);  // single mask: channel 5 masked
  EXPECT_EQ(dma.transferToMemory(5, bytes.data(), 4), 0u);
  machine.out8(0xD4, 0x01);
  machine.out8(0xD0, 0x04);  // command: controller disabled
  EXPECT_EQ(dma.transferToMemory(5, bytes.data(), 4), 0u);
  machine.out8(0xD0, 0x00);
  // Of three bytes offered only one whole word moves; the odd byte is refused and not counted.
  EXPECT_EQ(dma.transferToMemory(5, bytes.data(), 3), 2u) << "words only on the 16-bit controller";
}

TEST_F(DmaTest, VerifyRunsCountAndAddressWithoutTouchingMemory) {
  // Mode 0x40 has neither the write nor the read bit set, which makes it a verify transfer.
  rig.programDma(3, 0x40, 0x30000, 4);
  const std::vector<uint8_t> bytes = ramp(4);
  EXPECT_EQ(dma.transferToMemory(3, bytes.data(), 4), 4u);
  EXPECT_EQ(memoryAt(0x30000, 4), std::vector<uint8_t>(4, 0));
  // Terminal count was reached although no byte was stored, and the mode lacks auto-init, so the
  // channel masks itself.
  EXPECT_TRUE(dma.isMasked(3));
}

TEST_F(DmaTest, DecrementModeGoesDownward) {
  rig.programDma(1, 0x64, 0x30010, 4);  // single, write, decrement
  const std::vector<uint8_t> bytes = {1, 2, 3, 4};
  EXPECT_EQ(dma.transferToMemory(1, bytes.data(), 4), 4u);
  // The first byte goes to 0x30010 and the fourth to 0x3000D, so reading upward gives them in
  // reverse.
  EXPECT_EQ(memoryAt(0x3000D, 4), (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST_F(DmaTest, MaskRegistersAndMasterClear) {
  machine.out8(0x0E, 0);  // clear all masks
  for (uint8_t c = 0; c < 4; ++c) EXPECT_FALSE(dma.isMasked(c));
  // This port sets four masks at once, one bit a channel: 0x05 masks 0 and 2 and leaves 1 and 3
  // open.
  machine.out8(0x0F, 0x05);
  EXPECT_TRUE(dma.isMasked(0));
  EXPECT_FALSE(dma.isMasked(1));
  EXPECT_TRUE(dma.isMasked(2));
  machine.out8(0xDC, 0);
  EXPECT_FALSE(dma.isMasked(7));
  machine.out8(0xDA, 0);  // master clear of the second controller
  for (uint8_t c = 4; c < 8; ++c) EXPECT_TRUE(dma.isMasked(c));
  // The master clear at 0xDA must leave the first controller alone; channel 1 is still open from
  // the write to 0x0F.
  EXPECT_FALSE(dma.isMasked(1));
}

TEST_F(DmaTest, MemoryAboveTheFirstMegabyteIsAbsent) {
  rig.programDma(1, 0x48, 0x1FFFE0, 4);  // page 0x1F
  std::vector<uint8_t> back(4, 0);
  // The transfer still counts its bytes: absent memory reads as 0xFF instead of stopping the
  // channel. `back` starts at zero so that the 0xFF must come from the transfer.
  EXPECT_EQ(dma.transferFromMemory(1, back.data(), 4), 4u);
  EXPECT_EQ(back, std::vector<uint8_t>(4, 0xFF));
}

}  // namespace
