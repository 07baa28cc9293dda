#include "platform/host/sound_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/host/flac_header.hpp"
#include "platform/host/scratch_directory.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {
namespace {

class SoundFileTest : public ::testing::Test {
 protected:
  testing::ScratchDirectory directory;
};

std::vector<int16_t> noise(size_t count) {
  std::mt19937 random(866);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::vector<int16_t> samples(count);
  for (int16_t& s : samples) s = static_cast<int16_t>(any(random));
  samples[0] = -32768;
  samples[1] = 32767;
  return samples;
}

TEST_F(SoundFileTest, SixteenBitMonoAtTheCardRatePassesUnchanged) {
  const std::vector<int16_t> samples = noise(3 * cardSampleRate + 17);
  for (const SoundFileType type : {SoundFileType::wavPcm16, SoundFileType::flacPcm16}) {
    const std::string path = directory.file(type == SoundFileType::wavPcm16 ? "exact.wav" : "exact.flac");
    ASSERT_EQ(writeSoundFile(path, type, cardSampleRate, 1, samples), "");
    const DecodedSound sound = decodeSoundFile(path);
    ASSERT_TRUE(sound.ok) << sound.error;
    EXPECT_EQ(sound.samples, samples) << path;
    EXPECT_EQ(sound.fileSampleRate, cardSampleRate);
    EXPECT_EQ(sound.fileChannels, 1u);
  }
}

// Float samples at the card's rate only need the 16-bit conversion: rounded to the nearest step, clipped.
TEST_F(SoundFileTest, FloatSamplesAreRoundedAndClipped) {
  const float step = 1.0f / 32768.0f;
  const std::vector<float> input = {100 * step,         -100 * step,         (100.25f) * step, (-100.75f) * step,
                                    32767.4f * step,    2.0f,                -2.0f,            -1.0f,
                                    std::nanf(""),      0.0f};
  const std::vector<int16_t> expected = {100, -100, 100, -101, 32767, 32767, -32768, -32768, 0, 0};
  const std::string path = directory.file("float.wav");
  ASSERT_EQ(writeSoundFile(path, SoundFileType::wavFloat, cardSampleRate, 1, input), "");
  const DecodedSound sound = decodeSoundFile(path);
  ASSERT_TRUE(sound.ok) << sound.error;
  EXPECT_EQ(sound.samples, expected);
}

struct ResampleCase {
  const char* name;
  SoundFileType type;
  uint32_t rate;
  uint32_t channels;
  double frequency;
  double leastCorrelation;  // lossy codecs get a little slack
};

void PrintTo(const ResampleCase& c, std::ostream* os) {
  *os << c.name << " " << c.rate << " Hz, " << c.channels << " channels";
}

class Resampling : public SoundFileTest, public ::testing::WithParamInterface<ResampleCase> {};

// Channel c carries the sine at amplitude 0.7 (c = 0), 0.3 (c = 1), 0.5 (others): the mean is always 0.5.
std::vector<float> sineFrames(uint32_t rate, uint32_t channels, double frequency, size_t frames) {
  std::vector<float> out;
  for (size_t i = 0; i < frames; ++i) {
    const double s = std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
    for (uint32_t c = 0; c < channels; ++c) {
      const double amplitude = channels == 1 ? 0.5 : (c == 0 ? 0.7 : (c == 1 ? 0.3 : 0.5));
      out.push_back(static_cast<float>(amplitude * s));
    }
  }
  return out;
}

TEST_P(Resampling, KeepsLengthFrequencyAmplitudeAndTiming) {
  const ResampleCase& c = GetParam();
  const size_t frames = static_cast<size_t>(c.rate) * 2 + c.rate / 3;  // 2.333 s
  const std::string path = directory.file(std::string("sine.") + c.name);
  ASSERT_EQ(writeSoundFile(path, c.type, c.rate, c.channels, sineFrames(c.rate, c.channels, c.frequency, frames)),
            "");
  const DecodedSound sound = decodeSoundFile(path);
  ASSERT_TRUE(sound.ok) << sound.error;
  EXPECT_EQ(sound.fileSampleRate, c.rate);
  EXPECT_EQ(sound.fileChannels, c.channels);

  const double expectedLength = static_cast<double>(frames) * cardSampleRate / c.rate;
  EXPECT_NEAR(static_cast<double>(sound.samples.size()), expectedLength, 1.0);

  // Compared with the sine the card should hear, away from the first and last 50 ms where the filters and
  // codecs settle; a wrong rate, a delay or a wrong mix shows as a lower correlation or another amplitude.
  const size_t margin = cardSampleRate / 20;
  double dot = 0, heard = 0, wanted = 0;
  for (size_t k = margin; k + margin < sound.samples.size(); ++k) {
    const double expected =
        0.5 * 32768.0 * std::sin(2.0 * std::numbers::pi * c.frequency * static_cast<double>(k) / cardSampleRate);
    const double got = sound.samples[k];
    dot += expected * got;
    heard += got * got;
    wanted += expected * expected;
  }
  EXPECT_GT(dot / std::sqrt(heard * wanted), c.leastCorrelation);
  EXPECT_NEAR(std::sqrt(heard / wanted), 1.0, 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Resampling,
    ::testing::Values(ResampleCase{"wav", SoundFileType::wavPcm16, 44100, 2, 440.0, 0.9999},
                      ResampleCase{"flac", SoundFileType::flacPcm16, 22050, 1, 1000.0, 0.9999},
                      ResampleCase{"wav", SoundFileType::wavPcm24, 96000, 3, 2500.0, 0.9999},
                      ResampleCase{"wav", SoundFileType::wavFloat, 8000, 2, 300.0, 0.9999},
                      ResampleCase{"wav", SoundFileType::wavPcm16, 6144, 2, 440.0, 0.9999},
                      ResampleCase{"wav", SoundFileType::wavPcm16, 4000, 1, 440.0, 0.9999},
                      ResampleCase{"ogg", SoundFileType::oggVorbis, 44100, 2, 440.0, 0.995},
                      ResampleCase{"opus", SoundFileType::oggOpus, 48000, 2, 440.0, 0.995}),
    [](const ::testing::TestParamInfo<ResampleCase>& info) {
      return std::string(info.param.name) + std::to_string(info.param.rate) + "x" +
             std::to_string(info.param.channels);
    });

// A tone above what 6144 Hz can carry must not fold back into the band the card hears: from 3072 Hz up the
// converter takes a full-scale tone more than 130 dB down, so nothing of it survives the rounding to 16 bits;
// below 2800 Hz it passes unchanged. (Away from the first and last 50 ms, where the tone starts and stops.)
TEST_F(SoundFileTest, ResamplerRemovesWhatTheCardRateCannotCarry) {
  const size_t margin = cardSampleRate / 20;
  for (const uint32_t rate : {8000u, 44100u, 96000u}) {
    for (const double frequency : {2700.0, 3072.0, 3100.0, 3500.0, 5000.0, 12000.0, 20000.0, 40000.0}) {
      if (frequency >= rate / 2.0) continue;
      SCOPED_TRACE(std::to_string(rate) + " Hz, a tone of " + std::to_string(frequency) + " Hz");
      const std::string path = directory.file("tone.wav");
      std::vector<float> tone(rate);
      for (size_t i = 0; i < tone.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        tone[i] = static_cast<float>(0.9 * std::sin(phase));
      }
      ASSERT_EQ(writeSoundFile(path, SoundFileType::wavFloat, rate, 1, tone), "");
      const DecodedSound sound = decodeSoundFile(path);
      ASSERT_TRUE(sound.ok) << sound.error;
      double energy = 0;
      int loudest = 0;
      for (size_t k = margin; k + margin < sound.samples.size(); ++k) {
        energy += static_cast<double>(sound.samples[k]) * sound.samples[k];
        loudest = std::max(loudest, std::abs(static_cast<int>(sound.samples[k])));
      }
      if (frequency < 2800.0) {
        const double rms = std::sqrt(energy / static_cast<double>(sound.samples.size() - 2 * margin));
        EXPECT_NEAR(rms, 0.9 * 32768.0 / std::sqrt(2.0), 0.9 * 32768.0 * 0.005);  // within 0.05 dB
      } else {
        EXPECT_EQ(loudest, 0);
      }
    }
  }
}

TEST_F(SoundFileTest, AnEmptyFileIsNoSamples) {
  const std::string path = directory.file("empty.wav");
  ASSERT_EQ(writeSoundFile(path, SoundFileType::wavPcm16, 44100, 2, std::span<const int16_t>{}), "");
  const DecodedSound sound = decodeSoundFile(path);
  ASSERT_TRUE(sound.ok) << sound.error;
  EXPECT_TRUE(sound.samples.empty());
}

TEST_F(SoundFileTest, UnreadableAndDamagedFilesNameTheFileAndTheReason) {
  const std::string missing = directory.file("missing.wav");
  const DecodedSound absent = decodeSoundFile(missing);
  EXPECT_FALSE(absent.ok);
  EXPECT_NE(absent.error.find(missing), std::string::npos) << absent.error;
  EXPECT_NE(absent.error.find("No such file"), std::string::npos) << absent.error;

  const std::string garbage = directory.file("garbage.wav");
  std::ofstream(garbage, std::ios::binary) << "RIFF\x10\0\0\0WAVEjunk and more junk that is no sound";
  const DecodedSound damaged = decodeSoundFile(garbage);
  EXPECT_FALSE(damaged.ok);
  EXPECT_EQ(damaged.error.rfind("cannot read the sound file " + garbage + ": ", 0), 0u) << damaged.error;
  EXPECT_GT(damaged.error.size(), ("cannot read the sound file " + garbage + ": ").size());

  const DecodedSound directoryItself = decodeSoundFile(directory.file(""));
  EXPECT_FALSE(directoryItself.ok);
}

// A FLAC stream whose frames are overwritten past the header: the decoder's complaint reaches the caller.
TEST_F(SoundFileTest, CorruptedCompressedDataIsAnError) {
  const std::string path = directory.file("broken.flac");
  ASSERT_EQ(writeSoundFile(path, SoundFileType::flacPcm16, 44100, 1, noise(44100)), "");
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(200);
  const std::string junk(4000, '\x55');
  file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  file.close();
  const DecodedSound sound = decodeSoundFile(path);
  EXPECT_FALSE(sound.ok);
  EXPECT_NE(sound.error.find(path), std::string::npos) << sound.error;
}

// A FLAC file of silence at 24 Hz is a few kilobytes and comes out 256 times as long as it is: one just over
// the longest sound an input takes is refused from its header, before a sample is decoded.
TEST_F(SoundFileTest, ASmallFileLongerThanTheLongestSoundIsRefused) {
  const std::string path = directory.file("day.flac");
  const size_t frames = longestDecodedSound / 256 + 1;
  ASSERT_EQ(writeSoundFile(path, SoundFileType::flacPcm16, 24, 1, std::vector<int16_t>(frames)), "");
  const DecodedSound sound = decodeSoundFile(path);
  EXPECT_FALSE(sound.ok);
  EXPECT_TRUE(sound.samples.empty());
  EXPECT_EQ(sound.error, "cannot read the sound file " + path + ": it lasts more than 43200 s (265420800 samples "
                         "at 6144 Hz)");
}

// The converter changes the rate by at most 256 times either way; a header's rate beyond that is refused before
// any buffer is sized by it. The rate is patched into a WAV file written at 8000 Hz.
TEST_F(SoundFileTest, RatesTheConverterCannotTakeAreRefused) {
  struct RateCase {
    uint32_t rate;
    bool taken;
  };
  for (const RateCase c : {RateCase{1, false}, RateCase{23, false}, RateCase{24, true}, RateCase{1572864, true},
                           RateCase{1572865, false}, RateCase{0x7FFFFFFF, false}}) {
    const std::string path = directory.file("rate.wav");
    ASSERT_EQ(writeSoundFile(path, SoundFileType::wavPcm16, 8000, 1, std::vector<int16_t>(10, 1000)), "");
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const auto byteRate = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{c.rate} * 2, 0x7FFFFFFF));
    const char fields[8] = {static_cast<char>(c.rate), static_cast<char>(c.rate >> 8),
                            static_cast<char>(c.rate >> 16), static_cast<char>(c.rate >> 24),
                            static_cast<char>(byteRate), static_cast<char>(byteRate >> 8),
                            static_cast<char>(byteRate >> 16), static_cast<char>(byteRate >> 24)};
    file.seekp(24);
    file.write(fields, sizeof fields);
    file.close();
    const DecodedSound sound = decodeSoundFile(path);
    if (c.taken) {
      EXPECT_TRUE(sound.ok) << c.rate << " Hz: " << sound.error;
      EXPECT_EQ(sound.fileSampleRate, c.rate);
    } else {
      EXPECT_FALSE(sound.ok) << c.rate << " Hz";
      EXPECT_EQ(sound.error, "cannot decode the sound file " + path + ": its rate of " + std::to_string(c.rate) +
                                 " Hz cannot be converted to 6144 Hz (24 to 1572864 Hz can)");
    }
  }
}

struct LengthLimitCase {
  const char* name;
  uint32_t rate;
  uint32_t channels;
  size_t frames;
  bool lengthInHeader;   // else the FLAC stream info says "unknown" and only decoding finds the length
  size_t acceptedLength; // 0: refused
};

void PrintTo(const LengthLimitCase& c, std::ostream* os) {
  *os << c.name << (c.lengthInHeader ? " with" : " without") << " its length in the header";
}

class LengthLimit : public SoundFileTest, public ::testing::WithParamInterface<LengthLimitCase> {};

// With a limit of 1000 samples at 6144 Hz, on each of the decoder's three ways: samples as they are, channels
// mixed at the card's rate, and resampled (1302 frames at 8000 Hz last 999.9 card samples, 1303 last 1000.7).
TEST_P(LengthLimit, TakesUpToTheLimitAndRefusesMore) {
  constexpr size_t limit = 1000;
  const LengthLimitCase& c = GetParam();
  const std::string path = directory.file("limit.flac");
  std::vector<int16_t> frames(c.frames * c.channels);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i * 37 % 2000 - 1000);
  ASSERT_EQ(writeSoundFile(path, SoundFileType::flacPcm16, c.rate, c.channels, frames), "");
  if (!c.lengthInHeader) {
    testing::forgetFlacLength(path);
  }
  const DecodedSound sound = decodeSoundFile(path, limit);
  if (c.acceptedLength != 0) {
    ASSERT_TRUE(sound.ok) << sound.error;
    EXPECT_EQ(sound.samples.size(), c.acceptedLength);
  } else {
    EXPECT_FALSE(sound.ok);
    EXPECT_TRUE(sound.samples.empty());
    EXPECT_NE(sound.error.find(": it lasts more than 0 s (1000 samples at 6144 Hz)"), std::string::npos)
        << sound.error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LengthLimit,
    ::testing::Values(LengthLimitCase{"AsTheyAre", 6144, 1, 1000, true, 1000},
                      LengthLimitCase{"AsTheyAre", 6144, 1, 1001, true, 0},
                      LengthLimitCase{"AsTheyAre", 6144, 1, 1000, false, 1000},
                      LengthLimitCase{"AsTheyAre", 6144, 1, 1001, false, 0},
                      LengthLimitCase{"Mixed", 6144, 2, 1000, true, 1000},
                      LengthLimitCase{"Mixed", 6144, 2, 1001, true, 0},
                      LengthLimitCase{"Mixed", 6144, 2, 1000, false, 1000},
                      LengthLimitCase{"Mixed", 6144, 2, 1001, false, 0},
                      LengthLimitCase{"Resampled", 8000, 1, 1302, true, 1000},
                      LengthLimitCase{"Resampled", 8000, 1, 1303, true, 0},
                      LengthLimitCase{"Resampled", 8000, 1, 1302, false, 1000},
                      LengthLimitCase{"Resampled", 8000, 1, 1303, false, 0},
                      LengthLimitCase{"Resampled", 8000, 1, 20000, false, 0}),
    [](const ::testing::TestParamInfo<LengthLimitCase>& info) {
      return std::string(info.param.name) + std::to_string(info.param.frames) +
             (info.param.lengthInHeader ? "Told" : "Untold");
    });

TEST_F(SoundFileTest, WritingRefusesWhatItCannotDo) {
  EXPECT_NE(writeSoundFile(directory.file("odd.wav"), SoundFileType::wavPcm16, 8000, 2,
                           std::vector<int16_t>{1, 2, 3}),
            "");
  EXPECT_NE(writeSoundFile(directory.file("no/such/dir.wav"), SoundFileType::wavPcm16, 8000, 1,
                           std::vector<int16_t>{1}),
            "");
}

}  // namespace
}  // namespace platform
