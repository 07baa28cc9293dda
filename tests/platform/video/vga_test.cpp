// The VGA's registers at their ports, input status 1 and the retrace, and when the display takes the start
// address and the panning.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/machine.hpp"
#include "platform/video/crt_timing.hpp"
#include "platform/video/vga.hpp"
#include "vga_test_support.hpp"

namespace platform {
namespace {

using testing::readCrtc;
using testing::setAttribute;
using testing::setCrtc;
using testing::setStartAddress;

// Drives a Vga through the machine's ports and compares what reads back, the display state and the
// retrace times with expected values. The beam's place follows from machine time, so tests put it
// somewhere by advancing the clock, and a port read itself moves time by a bus cycle. Start
// address and panning are taken at set moments of a frame, so the order of writes and clock
// advances decides what the display state shows. One test leaves this fixture and runs a machine
// in real clock mode on a time that the test controls.
struct VgaFixture : ::testing::Test {
  Machine machine{ClockMode::virtualTime};
  Vga vga{machine};
};

TEST_F(VgaFixture, IndexAndDataPortsReadBackWhatWasWritten) {
  const struct {
    uint16_t indexPort;
    uint8_t index;
    uint8_t value;
  } cases[] = {{vgaSequencerIndex, sequencerMapMask, 0x0A},   {vgaGraphicsIndex, graphicsSetReset, 0x0C},
               {vgaGraphicsIndex, graphicsDataRotate, 0x13},  {vgaGraphicsIndex, graphicsMode, 0x02},
               {vgaGraphicsIndex, graphicsBitMask, 0x5A},     {vgaCrtcIndex, crtcOffset, 0x28},
               {vgaCrtcIndex, crtcLineCompare, 0x50},         {vgaCrtcIndex, crtcMaximumScanLine, 0x40},
               {vgaCrtcIndex, crtcStartAddressLow, 0x0A}};
  for (const auto& c : cases) {
    machine.out8(c.indexPort, c.index);
    // In each pair the data port is the one after the index port.
    machine.out8(static_cast<uint16_t>(c.indexPort + 1), c.value);
    EXPECT_EQ(machine.in8(c.indexPort), c.index) << std::hex << c.indexPort;
    EXPECT_EQ(machine.in8(static_cast<uint16_t>(c.indexPort + 1)), c.value) << std::hex << c.indexPort << " " << int(c.index);
  }
}

TEST_F(VgaFixture, TheAttributeFlipFlopAlternatesAndInputStatusResetsIt) {
  // Puts the flip-flop into a known state, so that the next byte is an index.
  machine.in8(vgaInputStatus1);
  machine.out8(vgaAttributePort, attributeHorizontalPanning);
  machine.out8(vgaAttributePort, 5);
  EXPECT_EQ(vga.attributeRegister(attributeHorizontalPanning), 5);
  // Reading the attribute port gives the index last written; the register's value comes from the
  // separate read port.
  EXPECT_EQ(machine.in8(vgaAttributePort), attributeHorizontalPanning);
  EXPECT_EQ(machine.in8(vgaAttributeRead), 5);
  EXPECT_TRUE(vga.displayState().blanked) << "the palette address source is clear";

  // An index written, then the flip-flop reset: the next byte is an index again.
  machine.out8(vgaAttributePort, attributeModeControl | attributePaletteAddressSource);
  // Without this reset, the next byte would be stored as the value of the mode control register.
  machine.in8(vgaInputStatus1);
  machine.out8(vgaAttributePort, attributeModeControl | attributePaletteAddressSource);
  machine.out8(vgaAttributePort, modeControlGraphics | modeControlPanningCompatibility);
  // The graphics bit (0x01) and the panning compatibility bit (0x20) together. The index byte,
  // with its palette address source bit, left no trace in the value.
  EXPECT_EQ(vga.attributeRegister(attributeModeControl), 0x21);
  EXPECT_EQ(vga.attributeRegister(attributeHorizontalPanning), 5);
  EXPECT_FALSE(vga.displayState().blanked);
  EXPECT_TRUE(vga.displayState().graphics);
  EXPECT_TRUE(vga.displayState().panningCompatibility);
}

TEST_F(VgaFixture, ProtectedCrtcRegistersTakeOnlyTheLineCompareBit) {
  ASSERT_NE(vga.crtcRegister(crtcVerticalRetraceEnd) & retraceEndProtect, 0) << "the text mode leaves them protected";
  const uint8_t total = vga.crtcRegister(0x00);
  const uint8_t overflow = vga.crtcRegister(crtcOverflow);
  setCrtc(machine, 0x00, 0x12);
  // The complement tries to flip every bit, so the difference that remains shows exactly which
  // bits the protection lets through.
  setCrtc(machine, crtcOverflow, static_cast<uint8_t>(~overflow));
  EXPECT_EQ(readCrtc(machine, 0x00), total);
  EXPECT_EQ(readCrtc(machine, crtcOverflow), overflow ^ overflowLineCompareBit8);

  // The protect bit sits in the retrace end register, which can itself still be written; clearing
  // it opens the protected registers.
  setCrtc(machine, crtcVerticalRetraceEnd, vga.crtcRegister(crtcVerticalRetraceEnd) & ~retraceEndProtect);
  setCrtc(machine, 0x00, 0x12);
  EXPECT_EQ(readCrtc(machine, 0x00), 0x12);
}

TEST_F(VgaFixture, LineCompareGathersItsTenBits) {
  setCrtc(machine, crtcLineCompare, 0x50);
  setCrtc(machine, crtcOverflow, vga.crtcRegister(crtcOverflow) | overflowLineCompareBit8);
  setCrtc(machine, crtcMaximumScanLine, vga.crtcRegister(crtcMaximumScanLine) & ~maximumScanLineLineCompareBit9);
  // 0x50 plus 0x100 for bit 8 is 336. Bit 9 then adds 0x200, which gives 0x350.
  EXPECT_EQ(vga.displayState().lineCompare, 336);
  setCrtc(machine, crtcMaximumScanLine, vga.crtcRegister(crtcMaximumScanLine) | maximumScanLineLineCompareBit9);
  EXPECT_EQ(vga.displayState().lineCompare, 0x350);
}

TEST_F(VgaFixture, AWaitingLoopSeesTheRetraceEdgesAtSixtyHertz) {
  EXPECT_FALSE(machine.clock().nextDue()) << "nothing is scheduled before anyone looks at the status";
  for (uint64_t frame = 0; frame < 4; ++frame) {
    while ((machine.in8(vgaInputStatus1) & statusVerticalRetrace) == 0) machine.idle();
    const Nanoseconds rise = machine.now();
    EXPECT_GE(rise, retraceStartTime(frame));
    // The status is sampled at the end of a read that takes one bus cycle, so an edge may be
    // noticed up to that much late, but never early.
    EXPECT_LE(rise, retraceStartTime(frame) + busCycle) << "frame " << frame;
    while ((machine.in8(vgaInputStatus1) & statusVerticalRetrace) != 0) machine.idle();
    const Nanoseconds fall = machine.now();
    EXPECT_GE(fall, retraceEndTime(frame));
    EXPECT_LE(fall, retraceEndTime(frame) + busCycle) << "frame " << frame;
  }
  EXPECT_EQ(retraceStartTime(60) - retraceStartTime(0), nanosecondsPerSecond);
  // The pulse lasts two lines at 31500 lines a second, about 63492 ns; the tolerance covers
  // rounding to whole nanoseconds.
  EXPECT_NEAR(static_cast<double>(retraceEndTime(0) - retraceStartTime(0)), 2e9 / 31500, 1.0);
  // However often the status is read, one event waits at the next edge, and no more.
  for (int i = 0; i < 3; ++i) machine.in8(vgaInputStatus1);
  // Frames 0 to 3 have gone by, so the next edge is the rise in frame 4. Three reads must not
  // leave three events.
  EXPECT_EQ(machine.clock().nextDue(), retraceStartTime(4));
  machine.clock().runNext(retraceStartTime(4));
  // Running the event does not schedule another; that takes a new look at the status.
  EXPECT_FALSE(machine.clock().nextDue());
}

// A host that wakes from every sleep 150 microseconds after the time it was asked for: longer than the
// retrace pulse, as an ordinary host under load does.
struct LateWakingHost final : HostLink {
  explicit LateWakingHost(Nanoseconds& time) : hostTime(time) {}
  bool pollInput(Machine&) override { return false; }
  // The pulse lasts about 63 microseconds, so a wake-up 150 microseconds after its start comes
  // when it is already over. The maximum keeps the time from running backwards when the deadline
  // has passed.
  void waitForInput(Machine&, Nanoseconds deadline) override { hostTime = std::max(hostTime, deadline + 150'000); }
  // This is the variable the machine's clock reads, so waiting here is what moves the machine's
  // time.
  Nanoseconds& hostTime;
};

TEST(VgaOnTheRealClock, AWaitingLoopThatWakesLateStillSeesEachRetraceOnce) {
  Nanoseconds hostTime = 0;
  Machine machine{ClockMode::real, [&hostTime] { return hostTime; }};
  LateWakingHost host{hostTime};
  machine.setHostLink(&host);
  Vga vga{machine};
  const auto inRetrace = [&machine] { return (machine.in8(vgaInputStatus1) & statusVerticalRetrace) != 0; };
  for (uint64_t frame = 0; frame < 4; ++frame) {
    int steps = 0;
    // The limit of 50 steps turns a retrace that is never reported into a failure instead of an
    // endless loop.
    while (!inRetrace() && steps < 50) {
      machine.idle();
      ++steps;
    }
    ASSERT_LT(steps, 50) << "the retrace of frame " << frame << " was never seen";
    EXPECT_GE(machine.now(), retraceStartTime(frame));
    // The wake-up is 150 microseconds late; the rest of the 200 leaves room for bus cycles.
    EXPECT_LT(machine.now(), retraceStartTime(frame) + 200'000) << "frame " << frame;
    steps = 0;
    while (inRetrace() && steps < 50) {
      machine.idle();
      ++steps;
    }
    // The second loop must leave the pulse within the same frame; a pulse reported for too long
    // would run into the next one.
    EXPECT_LT(machine.now(), retraceStartTime(frame + 1)) << "the pulse is reported once, not again";
  }
  // A read after a pause of several frames sees the beam as it is.
  hostTime += 100'000'000;
  machine.poll();
  // Makes sure that the beam is outside the retrace when the next read ends. A set bit there could
  // then only be a leftover from the pause of 100 ms, six frames long.
  EXPECT_FALSE(inVerticalRetrace(machine.now() + busCycle));
  EXPECT_FALSE(inRetrace());
}

TEST_F(VgaFixture, InputStatusFollowsTheBeam) {
  const struct {
    uint64_t frame;
    uint32_t line;
    uint32_t dot;
    uint8_t expected;
  } cases[] = {{2, 100, 100, 0x00},
               {2, 100, 700, statusDisplayDisabled},
               {2, 485, 100, statusDisplayDisabled},
               {2, 490, 100, statusDisplayDisabled | statusVerticalRetrace},
               {2, 491, 780, statusDisplayDisabled | statusVerticalRetrace},
               {2, 492, 100, statusDisplayDisabled},
               {3, 0, 300, 0x00}};
  for (const auto& c : cases) {
    const uint64_t dot = (c.frame * linesPerFrame + c.line) * dotsPerLine + c.dot;
    // The read itself takes one bus cycle; it sees the beam where the cycle ends.
    machine.clock().advanceTo(timeOfCount(dot, dotsPerSecond) - busCycle);
    EXPECT_EQ(machine.in8(vgaInputStatus1) & (statusDisplayDisabled | statusVerticalRetrace), c.expected)
        << "line " << c.line << " dot " << c.dot;
  }
}

// The start address is taken at the start of the retrace; the frame shows the start address taken before it
// began and the panning as it stood when it began.
struct LatchCase {
  const char* name;
  uint32_t startWriteLine;    // in frame 3
  uint32_t panningWriteLine;  // in frame 3
  uint16_t frame4Start;
  uint8_t frame4Panning;
};

// TestWithParam would bring in a second Test base beside the fixture's, so only the parameter
// interface is added.
class DisplayLatches : public VgaFixture, public ::testing::WithParamInterface<LatchCase> {};

TEST_P(DisplayLatches, TakeEffectWithTheFrame) {
  const LatchCase& c = GetParam();
  setStartAddress(machine, 100);
  setAttribute(machine, attributeHorizontalPanning, 1);
  testing::showNextFrames(machine);
  const auto lineTime = [](uint32_t line) { return timeOfCount(3 * linesPerFrame + line, linesPerSecond); };
  // The writes below are placed in frame 3, which must not have begun yet.
  ASSERT_LT(machine.now(), lineTime(0));

  machine.clock().advanceTo(lineTime(c.startWriteLine));
  setStartAddress(machine, 110);
  machine.clock().advanceTo(lineTime(c.panningWriteLine));
  setAttribute(machine, attributeHorizontalPanning, 6);
  machine.clock().advanceTo(lineTime(500));
  EXPECT_EQ(vga.displayState().startAddress, 100) << "frame 3 stays as it was scanned";
  EXPECT_EQ(vga.displayState().panning, 1);

  machine.clock().advanceTo(lineTime(linesPerFrame + 10));
  EXPECT_EQ(vga.displayState().startAddress, c.frame4Start);
  EXPECT_EQ(vga.displayState().panning, c.frame4Panning);
  machine.clock().advanceTo(lineTime(2 * linesPerFrame + 10));
  // By frame 5 both writes have taken effect in every case, including the start address that
  // missed one retrace.
  EXPECT_EQ(vga.displayState().startAddress, 110);
  EXPECT_EQ(vga.displayState().panning, 6);
}

const LatchCase latchCases[] = {
    {"BothDuringTheFrame", 100, 100, 110, 6},
    {"PanningAfterWaitingForTheRetrace", 100, 490, 110, 6},
    {"BothAfterTheRetraceBegan", 495, 495, 100, 6},
};
void PrintTo(const LatchCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Vga, DisplayLatches, ::testing::ValuesIn(latchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
