// The comparison capture as the program runs it, end to end on the virtual clock: a long input on Line-In,
// the DMA controller and the card programmed at port level for auto-init capture of 512 samples with an
// interrupt every 256, and a handler that copies each half as it is announced. Every half must hold the next
// 256 samples of the input: nothing lost, nothing doubled, nothing altered.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/devices/capture_run.hpp"
#include "platform/host/audio_sources.hpp"
#include "platform/host/sound_file.hpp"

namespace {

constexpr uint64_t tenMinutes = 600;

void expectWhole(const devices_test::CaptureRunResult& result, uint64_t seconds) {
  EXPECT_EQ(result.halves, seconds * 24);
  EXPECT_EQ(result.mismatchedHalves, 0u) << "first bad half: " << result.firstMismatch;
  EXPECT_EQ(result.lateInterrupts, 0u);
  EXPECT_EQ(result.droppedSamples, 0u);
}

TEST(CaptureStreamTest, HalvesFollowAKnownSignalForTenMinutes) {
  devices_test::KnownSource line;
  const devices_test::CaptureRunResult result = devices_test::runComparisonCapture(tenMinutes, line);
  expectWhole(result, tenMinutes);
  EXPECT_EQ(line.position(), result.streamedSamples) << "the input was read once per sample period";
}

TEST(CaptureStreamTest, HalvesFollowASoundFileAsDecodedAndResampled) {
  // 20.3 s of a stereo 22050 Hz file, so that neither the file's end nor its loop meets a half's edge.
  constexpr uint32_t fileRate = 22050;
  const auto frames = static_cast<size_t>(20.3 * fileRate);
  std::vector<int16_t> interleaved(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / fileRate;
    const double tone = 0.45 * std::sin(2 * std::numbers::pi * (200 + 40 * t) * t) + 0.3 * std::sin(2 * std::numbers::pi * 1234.5 * t);
    interleaved[2 * i] = static_cast<int16_t>(std::lround(tone * 32767));
    interleaved[2 * i + 1] = static_cast<int16_t>(std::lround(0.5 * tone * 32767 + (i % 97) * 40.0));
  }
  const std::string path = ::testing::TempDir() + "devices_capture_input.wav";
  ASSERT_EQ(platform::writeSoundFile(path, platform::SoundFileType::wavPcm16, fileRate, 2, interleaved), "");
  const platform::DecodedSound decoded = platform::decodeSoundFile(path);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_GT(decoded.samples.size(), 100000u);

  // Looped for ten minutes: every pass over the file must come through whole.
  const std::vector<int16_t>& samples = decoded.samples;
  platform::SampleSource line{samples, true};
  const devices_test::CaptureRunResult result = devices_test::runComparisonCapture(
      tenMinutes, line, [&samples](uint64_t k) { return samples[k % samples.size()]; });
  expectWhole(result, tenMinutes);
}

}  // namespace
