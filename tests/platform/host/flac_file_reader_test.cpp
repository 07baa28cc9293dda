#include "platform/host/flac_file_reader.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/host/flac_header.hpp"
#include "platform/host/scratch_directory.hpp"
#include "platform/host/sound_file.hpp"
#include "platform/host/sound_file_reader.hpp"

namespace platform {
namespace {

class FlacFileReaderTest : public ::testing::Test {
 protected:
  testing::ScratchDirectory directory;
};

// Full-scale noise, different in every channel, in floats that the 24-bit writers keep to the last bit.
std::vector<float> noiseFrames(uint32_t channels, std::size_t frames) {
  std::mt19937 random(1624);
  std::uniform_int_distribution<int32_t> any(-(1 << 23), (1 << 23) - 1);
  std::vector<float> samples(frames * channels);
  for (float& s : samples) s = static_cast<float>(any(random)) / static_cast<float>(1 << 23);
  samples[0] = -1.0f;
  return samples;
}

std::vector<float> readAll(SoundFileReader& reader) {
  std::vector<float> all;
  std::vector<float> step(framesPerRead);
  int64_t got = 0;
  while ((got = reader.readMono(step.data(), 1000)) > 0) all.insert(all.end(), step.begin(), step.begin() + got);
  EXPECT_EQ(got, 0) << reader.failure();
  return all;
}

// libFLAC's frames mixed down as they arrive give, float for float, what libsndfile's reading and the
// averaging give for the same samples in a WAV file: one, two and three channels, 16 and 24 bits.
TEST_F(FlacFileReaderTest, MixesDownAsLibsndfileWould) {
  struct Case {
    SoundFileType flac;
    SoundFileType wav;
  };
  for (const Case& c : {Case{SoundFileType::flacPcm16, SoundFileType::wavPcm16},
                        Case{SoundFileType::flacPcm24, SoundFileType::wavPcm24}}) {
    for (const uint32_t channels : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, type " + std::to_string(static_cast<int>(c.flac)));
      const std::vector<float> frames = noiseFrames(channels, 20000);
      const std::string flac = directory.file("noise.flac");
      const std::string wav = directory.file("noise.wav");
      ASSERT_EQ(writeSoundFile(flac, c.flac, 44100, channels, frames), "");
      ASSERT_EQ(writeSoundFile(wav, c.wav, 44100, channels, frames), "");
      ASSERT_TRUE(FlacFileReader::looksLikeFlac(flac));
      ASSERT_FALSE(FlacFileReader::looksLikeFlac(wav));
      SoundFileReader fromFlac;
      SoundFileReader fromWav;
      std::string error;
      ASSERT_TRUE(fromFlac.open(flac, error)) << error;
      ASSERT_TRUE(fromWav.open(wav, error)) << error;
      EXPECT_EQ(fromFlac.sixteenBit(), fromWav.sixteenBit());
      EXPECT_EQ(fromFlac.announcedFrames(), 20000);
      EXPECT_TRUE(fromFlac.exactSeeking());
      const std::vector<float> mixed = readAll(fromFlac);
      ASSERT_EQ(mixed.size(), 20000u);
      EXPECT_EQ(mixed, readAll(fromWav));

      // A seek lands on the very frame, wherever it falls in FLAC's frames of 4096.
      for (const uint64_t at : {0u, 4095u, 4096u, 12345u, 19999u}) {
        ASSERT_TRUE(fromFlac.seek(at));
        float first = 0.0f;
        ASSERT_EQ(fromFlac.readMono(&first, 1), 1);
        EXPECT_EQ(first, mixed[at]) << "frame " << at;
      }
    }
  }
}

// Without a length in the stream information the file is read to its end, and it cannot be cut into
// pieces that seek.
TEST_F(FlacFileReaderTest, AStreamWithoutItsLengthIsReadThrough) {
  const std::string path = directory.file("unknown.flac");
  ASSERT_EQ(writeSoundFile(path, SoundFileType::flacPcm16, 8000, 2, noiseFrames(2, 9000)), "");
  testing::forgetFlacLength(path);
  SoundFileReader reader;
  std::string error;
  ASSERT_TRUE(reader.open(path, error)) << error;
  EXPECT_EQ(reader.announcedFrames(), -1);
  EXPECT_FALSE(reader.exactSeeking());
  EXPECT_EQ(readAll(reader).size(), 9000u);
}

}  // namespace
}  // namespace platform
