#include "platform/host/sound_file_decoder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <thread>

#include "platform/host/flac_header.hpp"
#include "platform/host/scratch_directory.hpp"
#include "platform/host/sound_file.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {
namespace {

class SoundFileDecoderTest : public ::testing::Test {
 protected:
  testing::ScratchDirectory directory;
};

// Noise over a tone, different in each channel: every stage has something to do on every sample.
std::vector<int16_t> stereoSound(uint32_t rate, double seconds) {
  std::mt19937 random(1616);
  std::normal_distribution<double> noise(0.0, 3000.0);
  std::vector<int16_t> frames;
  const auto count = static_cast<size_t>(seconds * rate);
  for (size_t i = 0; i < count; ++i) {
    const double tone = 8000.0 * std::sin(2.0 * std::numbers::pi * 700.0 * static_cast<double>(i) / rate);
    for (int c = 0; c < 2; ++c) frames.push_back(static_cast<int16_t>(std::lround(tone * (c + 1) / 2 + noise(random))));
  }
  return frames;
}

struct Decoded {
  std::vector<int16_t> samples;
  size_t pieces = 0;
  std::string error;
  Delivery last = Delivery::failed;  // how the file ended
};

Decoded decode(const std::string& path, unsigned threads, double pieceSeconds) {
  DecoderSettings settings;
  settings.threads = threads;
  settings.pieceSeconds = pieceSeconds;
  SoundFileDecoder decoder({path}, settings);
  Decoded decoded;
  SoundFileFacts facts;
  if (!decoder.open(0, facts, decoded.error)) return decoded;
  std::vector<int16_t> piece;
  while ((decoded.last = decoder.next(0, piece, decoded.error)) == Delivery::samples) {
    decoded.samples.insert(decoded.samples.end(), piece.begin(), piece.end());
    ++decoded.pieces;
  }
  return decoded;
}

TEST_F(SoundFileDecoderTest, PiecesComeOutTheSameWhateverTheThreadsAndHowTheFramesAreReached) {
  const uint32_t rate = 44100;
  const std::vector<int16_t> frames = stereoSound(rate, 7.3);
  const std::string flac = directory.file("sound.flac");
  const std::string wav = directory.file("sound.wav");
  const std::string unknown = directory.file("unknown.flac");
  ASSERT_EQ(writeSoundFile(flac, SoundFileType::flacPcm16, rate, 2, frames), "");
  ASSERT_EQ(writeSoundFile(wav, SoundFileType::wavPcm16, rate, 2, frames), "");
  ASSERT_EQ(writeSoundFile(unknown, SoundFileType::flacPcm16, rate, 2, frames), "");
  testing::forgetFlacLength(unknown);

  // Pieces as short as they can be (four times their lead: 0.67 s): 11 of them, each with its own converter.
  const Decoded sequential = decode(flac, 1, 0.33);
  ASSERT_EQ(sequential.error, "");
  EXPECT_GE(sequential.pieces, 10u);
  EXPECT_EQ(sequential.samples.size(), cardSamplesOf(frames.size() / 2, rate));
  for (const auto& [path, threads] : std::vector<std::pair<std::string, unsigned>>{
           {flac, 4}, {flac, 9}, {wav, 1}, {wav, 5}, {unknown, 1}, {unknown, 3}}) {
    const Decoded other = decode(path, threads, 0.33);
    ASSERT_EQ(other.error, "") << path;
    EXPECT_EQ(other.samples, sequential.samples) << path << " on " << threads << " threads";
  }

  // One converter run over the whole file: the pieces differ from it only by single-precision rounding,
  // now and then one step of 16 bits, so their leads and tails reach far enough.
  const Decoded whole = decode(flac, 1, 60.0);
  ASSERT_EQ(whole.pieces, 1u);
  ASSERT_EQ(whole.samples.size(), sequential.samples.size());
  size_t differing = 0;
  for (size_t i = 0; i < whole.samples.size(); ++i) {
    EXPECT_LE(std::abs(whole.samples[i] - sequential.samples[i]), 1) << "sample " << i;
    differing += whole.samples[i] != sequential.samples[i];
  }
  EXPECT_LT(differing, whole.samples.size() / 100);
}

// Ahead of a reader that takes its time, the decoder holds no more than it was allowed (and the piece being
// decoded for the reader), across the files, and still delivers every file whole.
TEST_F(SoundFileDecoderTest, WhatIsDecodedAheadIsBoundedByMemory) {
  std::vector<std::string> files;
  for (int f = 0; f < 3; ++f) {
    files.push_back(directory.file("file" + std::to_string(f) + ".wav"));
    ASSERT_EQ(writeSoundFile(files.back(), SoundFileType::wavPcm16, 22050, 2, stereoSound(22050, 20.0)), "");
  }
  DecoderSettings settings;
  settings.threads = 4;
  settings.pieceSeconds = 1.0;
  const size_t pieceBytes = cardSampleRate * sizeof(int16_t);
  settings.aheadBytes = 3 * pieceBytes;
  SoundFileDecoder decoder(files, settings);
  size_t mostHeld = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    std::vector<int16_t> piece;
    std::string error;
    size_t samples = 0;
    while (decoder.next(f, piece, error) == Delivery::samples) {
      samples += piece.size();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      mostHeld = std::max(mostHeld, decoder.heldBytes());
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(samples, 20u * cardSampleRate);
  }
  EXPECT_GT(mostHeld, 0u);
  EXPECT_LE(mostHeld, settings.aheadBytes + pieceBytes);
}

// A FLAC file overwritten in its middle: the sound before the damage arrives, then the reason, on one thread
// or several. A file cut off in a frame is not damage but short of its announced length, and says so.
TEST_F(SoundFileDecoderTest, DamageOnTheWayEndsTheFileWithTheReason) {
  const std::string cut = directory.file("cut.flac");
  ASSERT_EQ(writeSoundFile(cut, SoundFileType::flacPcm16, 44100, 2, stereoSound(44100, 6.0)), "");
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) * 2 / 3);
  const std::string broken = directory.file("broken.flac");
  ASSERT_EQ(writeSoundFile(broken, SoundFileType::flacPcm16, 44100, 2, stereoSound(44100, 6.0)), "");
  {
    const auto size = std::filesystem::file_size(broken);
    std::fstream file(broken, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(size / 2));
    const std::string junk(static_cast<size_t>(size / 4), '\x55');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE("on " + std::to_string(threads) + " threads");
    const Decoded fromCut = decode(cut, threads, 0.5);
    EXPECT_EQ(fromCut.last, Delivery::failed);
    EXPECT_GE(fromCut.samples.size(), 3u * cardSampleRate);
    EXPECT_NE(fromCut.error.find("short of the 6 s its header announces"), std::string::npos) << fromCut.error;

    const Decoded fromBroken = decode(broken, threads, 0.5);
    EXPECT_EQ(fromBroken.last, Delivery::failed);
    EXPECT_GE(fromBroken.samples.size(), cardSampleRate) << "the good part before the damage";
    EXPECT_LT(fromBroken.samples.size(), 6u * cardSampleRate);
    EXPECT_EQ(fromBroken.error.rfind("cannot decode the sound file " + broken + ": ", 0), 0u) << fromBroken.error;
  }
}

}  // namespace
}  // namespace platform
