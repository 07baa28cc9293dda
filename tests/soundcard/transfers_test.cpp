// The single-cycle transfers: recording into PatternBuffer, playback from it and the voice prompt, on both
// DMA paths, each ending with one interrupt that raises transferDone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "card_rig.hpp"
#include "data/voice_prompt.hpp"
#include "soundcard/card_buffers.hpp"
#include "soundcard/streaming.hpp"

namespace soundcard_test {
namespace {

using platform::nanosecondsPerSecond;

struct PathCase {
  uint8_t dmaSetup;
  uint8_t channel;      // the channel the 16-bit transfers run on
  uint32_t unitsPerSample;
};

constexpr std::array<PathCase, 2> paths{{{0x22, 5, 1}, {0x02, 1, 2}}};

TEST(Transfers, RecordingFillsTheWholePatternBufferWithOneInterruptAtItsEnd) {
  for (const PathCase& path : paths) {
    SCOPED_TRACE(testing::Message() << "DMA setup 0x" << std::hex << int{path.dmaSetup});
    CardRig rig({.dmaSetup = path.dmaSetup});
    rig.watchDspWrites();
    rig.state.transferDone = 1;
    soundcard::startPatternRecording(rig.machine, rig.state);
    EXPECT_EQ(rig.state.transferDone, 0);
    const uint64_t first = rig.firstTransferSample();
    InterruptWatch interrupts(rig.machine, rig.state.config.irqVector);
    rig.runUntil(rig.state.transferDone);
    rig.runFor(nanosecondsPerSecond / 2);
    EXPECT_EQ(interrupts.entries,
              std::vector<platform::Nanoseconds>{platform::timeOfCount(first + 18688, platform::cardSampleRate)});

    const platform::DmaChannelState& channel = rig.pc.dma().channel(path.channel);
    EXPECT_EQ(channel.baseCount, 18688 * path.unitsPerSample - 1);
    EXPECT_TRUE(rig.pc.dma().isMasked(path.channel));
    int wrong = 0;
    for (uint32_t i = 0; i < soundcard::patternBufferSamples; ++i) {
      if (rig.sampleAt(rig.state.buffers.patternBuffer, i) != knownSample(first + i) && wrong++ < 3) {
        ADD_FAILURE() << "element " << i;
      }
    }
    EXPECT_EQ(wrong, 0);
    // The voice prompt follows the pattern buffer in memory and is untouched.
    EXPECT_EQ(rig.machine.memory().read8(rig.state.buffers.voicePrompt.physical()), soundcard::voicePromptData[0]);
    EXPECT_EQ(rig.pc.card().droppedSamples(), 0u);
  }
}

// Where the card's output holds something other than silence: [first, last).
std::pair<size_t, size_t> soundingStretch(const std::vector<int16_t>& output) {
  const auto isSound = [](int16_t s) { return s != 0; };
  const auto begin = std::find_if(output.begin(), output.end(), isSound);
  const auto end = std::find_if(output.rbegin(), output.rend(), isSound).base();
  return {static_cast<size_t>(begin - output.begin()), static_cast<size_t>(end - output.begin())};
}

TEST(Transfers, PlaybackPlaysTheChosenLengthFromThePatternsFirstSample) {
  for (const PathCase& path : paths) {
    for (uint16_t blocks : {48, 60, 72}) {
      SCOPED_TRACE(testing::Message() << "DMA setup 0x" << std::hex << int{path.dmaSetup} << std::dec << ", "
                                      << blocks << " blocks");
      CardRig rig({.dmaSetup = path.dmaSetup});
      // No element is silent, and each tells its place.
      for (uint32_t i = 0; i < soundcard::patternBufferSamples; ++i) {
        rig.machine.memory().write16(rig.state.buffers.patternBuffer.physical() + 2 * i,
                                     static_cast<uint16_t>(1000 + i));
      }
      soundcard::writeMixer(rig.machine, rig.state.config, 0x3C, 0);  // the live input is not heard
      rig.sink.kept.clear();
      rig.watchDspWrites();
      soundcard::startPatternPlayback(rig.machine, rig.state, blocks);
      const uint64_t first = rig.firstTransferSample();
      InterruptWatch interrupts(rig.machine, rig.state.config.irqVector);
      rig.runUntil(rig.state.transferDone);
      rig.runFor(nanosecondsPerSecond / 10);
      rig.pc.card().catchUp();

      const uint32_t samples = blocks * 256u;
      // The DSP is told exactly the DMA's length: one interrupt after the last sample, and none asked for
      // beyond what DMA gives (the card would play silence for it and count it dropped).
      EXPECT_EQ(interrupts.entries,
                std::vector<platform::Nanoseconds>{platform::timeOfCount(first + samples, platform::cardSampleRate)});
      EXPECT_EQ(rig.pc.card().droppedSamples(), 0u);
      EXPECT_EQ(rig.pc.dma().channel(path.channel).baseCount, samples * path.unitsPerSample - 1);
      const auto [begin, end] = soundingStretch(rig.sink.kept);
      ASSERT_EQ(end - begin, samples);
      for (uint32_t i = 0; i < samples; i += 97) {
        ASSERT_EQ(rig.sink.kept[begin + i], static_cast<int16_t>(1000 + 256 + i)) << "sample " << i;
      }
      EXPECT_EQ(rig.sink.kept[end - 1], static_cast<int16_t>(1000 + 256 + samples - 1));
    }
  }
}

TEST(Transfers, VoicePromptPlaysOnceOnTheEightBitChannel) {
  CardRig rig;  // DMA 1 and 5: the prompt still takes channel 1
  soundcard::writeMixer(rig.machine, rig.state.config, 0x3C, 0);
  rig.sink.kept.clear();
  soundcard::startVoicePrompt(rig.machine, rig.state);
  rig.runUntil(rig.state.transferDone);
  rig.runFor(nanosecondsPerSecond / 10);
  rig.pc.card().catchUp();

  EXPECT_EQ(rig.pc.dma().channel(1).baseCount, 36863);
  EXPECT_TRUE(rig.pc.dma().isMasked(1));
  // Find the prompt's first sample that is not silence, and from there compare every one.
  const auto firstSound = std::find_if(soundcard::voicePromptData.begin(), soundcard::voicePromptData.end(),
                                       [](uint8_t b) { return b != 0x80; });
  ASSERT_NE(firstSound, soundcard::voicePromptData.end());
  const auto [begin, end] = soundingStretch(rig.sink.kept);
  const size_t start = begin - static_cast<size_t>(firstSound - soundcard::voicePromptData.begin());
  ASSERT_LE(start + soundcard::voicePromptBytes, rig.sink.kept.size());
  EXPECT_LE(end, start + soundcard::voicePromptBytes);
  for (uint32_t i = 0; i < soundcard::voicePromptBytes; ++i) {
    ASSERT_EQ(rig.sink.kept[start + i], static_cast<int16_t>((soundcard::voicePromptData[i] - 128) * 256))
        << "sample " << i;
  }
}

}  // namespace
}  // namespace soundcard_test
