// The two auto-init captures: the monitor's frames with the keyboard peek, comparison mode's conditioned
// blocks, and pausing.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "card_rig.hpp"
#include "matching/bit_strings.hpp"
#include "matching/conditioning.hpp"
#include "soundcard/card_buffers.hpp"
#include "soundcard/card_interrupts.hpp"
#include "soundcard/streaming.hpp"

namespace soundcard_test {
namespace {

using platform::cardSampleRate;
using platform::nanosecondsPerSecond;
using platform::timeOfCount;

void runUntilHalves(CardRig& rig, uint8_t halves) {
  rig.runUntil([&rig, halves] { return rig.state.halfCounter == halves; });
}

TEST(MonitorCapture, HalvesAlternateFromTheFirstAndEverySecondOneCompletesAFrame) {
  CardRig rig;
  rig.watchDspWrites();
  rig.state.halfCounter = 5;
  rig.state.blockReady = 1;
  rig.state.pendingEvent = 0x1C0D;
  soundcard::startMonitorCapture(rig.machine, rig.state, rig.pc.bios());
  EXPECT_EQ(rig.state.halfCounter, 0);
  EXPECT_EQ(rig.state.blockReady, 0);
  EXPECT_EQ(rig.state.pendingEvent, 0);
  const uint64_t first = rig.firstTransferSample();
  const InterruptWatch interrupts(rig.machine, rig.state.config.irqVector);

  for (uint8_t n = 1; n <= 7; ++n) {
    SCOPED_TRACE(testing::Message() << "interrupt " << int{n});
    runUntilHalves(rig, n);
    ASSERT_EQ(interrupts.entries.size(), n);
    EXPECT_EQ(interrupts.entries.back(), timeOfCount(first + n * 234u, cardSampleRate));
    EXPECT_EQ(rig.state.blockReady, n % 2 == 0 ? 1 : 0);
    rig.state.blockReady = 0;
    // The half just announced holds the newest 234 samples, in MonitorFrame at the same place.
    const uint32_t half = (n - 1) % 2;
    const uint64_t start = first + (n - 1) * 234u;
    for (uint32_t j = 0; j < 234; j += 13) {
      ASSERT_EQ(rig.sampleAt(rig.state.buffers.monitorFrame, half * 234 + j), knownSample(start + j)) << j;
    }
    if (n % 2 == 0) {
      // A whole frame: the two halves are the last 468 samples, oldest first.
      std::array<int16_t, soundcard::monitorSamples> frame{};
      soundcard::copyMonitorFrame(rig.machine.memory(), rig.state.buffers, frame);
      EXPECT_EQ(frame[0], knownSample(start - 234));
      EXPECT_EQ(frame[467], knownSample(start + 233));
    }
  }
  EXPECT_EQ(rig.pc.card().droppedSamples(), 0u);
}

TEST(MonitorCapture, AWaitingKeyIsPeekedIntoPendingEventAtTheNextFrameAndStaysInTheBuffer) {
  CardRig rig;
  soundcard::startMonitorCapture(rig.machine, rig.state, rig.pc.bios());
  runUntilHalves(rig, 2);
  EXPECT_EQ(rig.state.pendingEvent, 0);
  rig.state.blockReady = 0;  // the manager takes the frame
  ASSERT_TRUE(rig.pc.bios().pushKey(0x1E, 'a'));
  runUntilHalves(rig, 3);
  EXPECT_EQ(rig.state.pendingEvent, 0) << "a first half completes no frame";
  runUntilHalves(rig, 4);
  EXPECT_EQ(rig.state.pendingEvent, 0x1E61);
  EXPECT_EQ(soundcard::takePendingEvent(rig.state.pendingEvent), 0x1E61);
  EXPECT_EQ(rig.state.pendingEvent, 0);
  EXPECT_EQ(rig.pc.bios().checkKeystroke(), std::optional<uint16_t>(0x1E61));
}

// The auto-init channel never masks itself: the pause masks the channel of the 16-bit path, which is the
// 8-bit one on a card without a 16-bit channel.
TEST(MonitorCapture, AfterPauseNoCardInterruptArrives) {
  for (const auto& [dmaSetup, channel] : {std::pair<uint8_t, uint8_t>{0x22, 5}, std::pair<uint8_t, uint8_t>{0x02, 1}}) {
    SCOPED_TRACE(testing::Message() << "DMA setup 0x" << std::hex << int{dmaSetup});
    CardRig rig({.dmaSetup = dmaSetup});
    soundcard::startMonitorCapture(rig.machine, rig.state, rig.pc.bios());
    runUntilHalves(rig, 3);
    EXPECT_FALSE(rig.pc.dma().isMasked(channel));
    soundcard::pauseMonitor(rig.machine, rig.state);
    EXPECT_TRUE(rig.pc.card().transferPaused());
    EXPECT_TRUE(rig.pc.dma().isMasked(channel));
    rig.runFor(nanosecondsPerSecond);
    EXPECT_EQ(rig.state.halfCounter, 3);
    EXPECT_EQ(rig.pc.card().interruptStatus(), 0);
  }
}

// A half ends while the foreground works with the card's line about to be masked: the card holds that
// interrupt through the pause. The next capture must not take it for its own first half.
TEST(CaptureStart, AnInterruptLeftFromBeforeIsNotCountedAsTheFirstHalf) {
  CardRig rig;
  matching::ConditioningState conditioning;
  matching::BlockBits bits{};
  soundcard::startMonitorCapture(rig.machine, rig.state, rig.pc.bios());
  runUntilHalves(rig, 2);
  // The foreground is busy past the end of the next half, without a poll point.
  const platform::Nanoseconds nextHalf = rig.machine.now() + timeOfCount(234, cardSampleRate);
  while (rig.machine.now() <= nextHalf) rig.machine.in8(0x21);
  ASSERT_NE(rig.pc.card().interruptStatus(), 0);
  soundcard::pauseMonitor(rig.machine, rig.state);
  ASSERT_NE(rig.pc.card().interruptStatus(), 0) << "the pause leaves the interrupt at the card";

  rig.watchDspWrites();
  soundcard::startComparisonCapture(rig.machine, rig.state, conditioning, bits);
  const uint64_t first = rig.firstTransferSample();
  const InterruptWatch interrupts(rig.machine, rig.state.config.irqVector);
  EXPECT_EQ(rig.state.halfCounter, 0);
  runUntilHalves(rig, 1);
  EXPECT_EQ(interrupts.entries, std::vector<platform::Nanoseconds>{timeOfCount(first + 256, cardSampleRate)});
  // The first block is the first 256 samples of the capture (conditioned: less the mean, which is still 0).
  EXPECT_EQ(conditioning.captureRing.samples[0], knownSample(first));
  EXPECT_EQ(conditioning.captureRing.samples[255], knownSample(first + 255));
}

}  // namespace
}  // namespace soundcard_test
