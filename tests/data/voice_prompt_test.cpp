/*
 * Checks the embedded voice prompt: it must equal the committed file, keep a good level and hold
 * speech with silence around it. Samples are unsigned bytes centred on 0x80, so peak and energy
 * are measured through deviation. speakingWindows reduces the samples to one flag per window, and
 * the last test turns window indexes back into seconds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/voice_prompt.hpp"

namespace {

using soundcard::voicePromptData;

constexpr int sampleRate = 6144;
// Integer division gives 122 samples, slightly under 20 ms, so times are computed as index *
// window / sampleRate.
constexpr int window = sampleRate / 50;  // 20 ms, about one pitch period of a syllable

int deviation(uint8_t sample) { return static_cast<int>(sample) - 0x80; }

TEST(VoicePrompt, EmbedsTheCommittedBytes) {
    std::ifstream file(ORVANNE_VOICE_PROMPT, std::ios::binary);
    ASSERT_TRUE(file) << ORVANNE_VOICE_PROMPT;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Has to stop the test on a mismatch, because the comparison below reads as many prompt bytes
    // as the file holds.
    ASSERT_EQ(bytes.size(), 36864u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), voicePromptData.begin()));
}

TEST(VoicePrompt, LevelIsGoodAndNothingClips) {
    const auto [low, high] = std::minmax_element(voicePromptData.begin(), voicePromptData.end());
    // Clipped speech would sit on the rails; a good level uses most of the range below them.
    EXPECT_GT(*low, 0x00);
    EXPECT_LT(*high, 0xFF);
    // Either side of the centre may hold the peak; 96 of 128 is 20 * log10(0.75), about -2.5 dB.
    const int peak = std::max(-deviation(*low), deviation(*high));
    EXPECT_GE(peak, 96) << "peak below -2.5 dBFS";
    double sum = 0;
    for (uint8_t sample : voicePromptData) sum += sample;
    EXPECT_NEAR(sum / voicePromptData.size(), 128.0, 1.0) << "the prompt must be centred on 0x80";
}

// Speech is where a 20 ms window carries more than a trace of energy.
std::vector<bool> speakingWindows() {
    std::vector<bool> speaking;
    // Whole windows only: 36864 samples give 302 of them and leave out the last 20.
    for (std::size_t start = 0; start + window <= voicePromptData.size(); start += window) {
        double energy = 0;
        for (std::size_t i = start; i < start + window; ++i) energy += deviation(voicePromptData[i]) * deviation(voicePromptData[i]);
        speaking.push_back(std::sqrt(energy / window) > 2.0);
    }
    return speaking;
}

TEST(VoicePrompt, SpeechFitsInsideWithSilenceAround) {
    const std::vector<bool> speaking = speakingWindows();
    const auto first = std::find(speaking.begin(), speaking.end(), true);
    ASSERT_NE(first, speaking.end()) << "the prompt is silent";
    const auto last = std::find(speaking.rbegin(), speaking.rend(), true);
    const double start = static_cast<double>(first - speaking.begin()) * window / sampleRate;
    // The reverse distance is one past the last speaking window: index 9 gives 10 * 122 / 6144,
    // about 0.2 s.
    const double end = static_cast<double>(speaking.rend() - last) * window / sampleRate;
    EXPECT_GE(start, 0.2) << "a short lead-in before the words";
    EXPECT_LE(start, 0.8);
    EXPECT_GE(end - start, 2.0) << "a whole sentence, not a blip";
    EXPECT_LE(end, 5.0) << "the words end well inside the 6.0 s";
    // A prompt that plays again from the start must not click: both ends are exact silence.
    EXPECT_TRUE(std::all_of(voicePromptData.begin(), voicePromptData.begin() + sampleRate / 5,
                            [](uint8_t s) { return s == 0x80; }));
    EXPECT_TRUE(std::all_of(voicePromptData.end() - sampleRate, voicePromptData.end(),
                            [](uint8_t s) { return s == 0x80; }));
    // The range ends just after the last speaking window, and pauses between words do not count.
    const auto speechWindows = std::count(first, speaking.end() - (last - speaking.rbegin()), true);
    EXPECT_GT(speechWindows, 60) << "at least 1.2 s of voiced sound";
}

}  // namespace
