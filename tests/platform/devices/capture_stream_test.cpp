// The comparison capture as the program runs it, end to end on the virtual clock: a long known signal on
// Line-In, the DMA controller and the card programmed at port level for auto-init capture of 512 samples with
// an interrupt every 256, and a handler that copies each half as it is announced. Every half must hold the
// next 256 samples of the input: nothing lost, nothing doubled, nothing altered.

#include <gtest/gtest.h>

#include "platform/devices/capture_run.hpp"

namespace {

TEST(CaptureStreamTest, HalvesFollowTheInputExactlyForMinutes) {
  constexpr uint64_t minutes = 10;
  const devices_test::CaptureRunResult result = devices_test::runComparisonCapture(minutes * 60);
  EXPECT_EQ(result.halves, minutes * 60 * 24);
  EXPECT_EQ(result.mismatchedHalves, 0u) << "first bad half: " << result.firstMismatch;
  EXPECT_EQ(result.lateInterrupts, 0u);
  EXPECT_EQ(result.droppedSamples, 0u);
  EXPECT_EQ(result.sourceSamplesRead, result.streamedSamples) << "the input was read once per period";
}

}  // namespace
