/*
 * Writes pattern and check recordings as WAV files into a scratch directory and examines them
 * twice: byte by byte against the separately encoded header and INFO chunk, and through libsndfile
 * as an independent reader. Pattern samples are also read back into a buffer. The remaining tests
 * limit the disk quota, take away write permission or leave out files and directories, then look
 * at the return value, at what is left on the host and, in several cases, at the number of open
 * handles. Target directories are created first, since a missing one is itself a failure case.
 */
#include "storage/wav_files.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <vector>

#include "storage/little_endian.hpp"
#include "storage/scratch_directory.hpp"
#include "storage/text_bytes.hpp"

namespace storage {
namespace {

using testing_support::makeReadOnly;
using testing_support::readBytes;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;

constexpr auto someStamp = textBytes("10:12  20 Nov 2001");

// The text may have at most 32 characters, since the copy does not check; the rest of the field
// stays zero.
std::array<uint8_t, 32> remarkOf(const std::string& text) {
  std::array<uint8_t, 32> remark{};
  std::copy(text.begin(), text.end(), remark.begin());
  return remark;
}

// A recording: element i of the buffer holds a value that names it, negative ones included.
std::vector<uint8_t> recordingBuffer() {
  std::vector<uint8_t> bytes(patternBufferBytes);
  // Only the low 16 bits are kept, so element 0 is 0x8000, or -32768 when read as signed. The step
  // 37 is odd, so no value comes back within 65536 elements and a shifted recording cannot pass
  // for the right one.
  for (uint32_t i = 0; i < patternBufferSamples; ++i)
    putLe16(std::span<uint8_t>(bytes).subspan(2 * i), static_cast<uint16_t>(i * 37 + 0x8000));
  return bytes;
}

struct SndfileReading {
  // Zeroed because libsndfile expects the format field to be 0 when a file is opened for reading.
  SF_INFO info{};
  std::vector<int16_t> samples;
};

// A file that cannot be opened is reported here and yields no samples, so callers can go on to
// their own checks without a null handle.
SndfileReading readWithSndfile(const std::filesystem::path& file) {
  SndfileReading reading;
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &reading.info);
  EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
  if (sound == nullptr) return reading;
  // One value per frame is enough because the files are mono.
  reading.samples.resize(static_cast<size_t>(reading.info.frames));
  sf_readf_short(sound, reading.samples.data(), reading.info.frames);
  sf_close(sound);
  return reading;
}

// 18432 frames at 6144 per second are exactly 3 seconds.
void expectThreeSecondsOfSixteenBitMono(const SndfileReading& reading) {
  EXPECT_EQ(reading.info.samplerate, 6144);
  EXPECT_EQ(reading.info.channels, 1);
  EXPECT_EQ(reading.info.frames, 18432);
  EXPECT_EQ(reading.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

class WavFilesTest : public ::testing::Test {
 protected:
  ScratchDirectory root;
  platform::DosFiles dos{root.path()};
  std::vector<uint8_t> buffer = recordingBuffer();

  // The length is passed apart from the remark and is not derived from it, so a caller that
  // changes one must change the other: "Door bell" goes with 9.
  bool writePattern(platform::DosFiles& files, const std::string& remark = "Pattern-012", uint8_t length = 11) {
    const auto text = remarkOf(remark);
    return writePatternFile(files, "patterns\\patt012.wav", ConstPatternBufferBytes(buffer.data(), buffer.size()),
                            someStamp, length, text);
  }
};

TEST_F(WavFilesTest, PatternFileIsHeaderRecordingAndInfoChunk) {
  std::filesystem::create_directory(root / "patterns");
  ASSERT_TRUE(writePattern(dos, "Door bell", 9));
  const std::vector<uint8_t> file = readBytes(root / "patterns/patt012.wav");
  // 44 bytes of header, 36864 of samples and 256 of INFO chunk; the chunk therefore starts at
  // 36908.
  ASSERT_EQ(file.size(), 37164u);
  const auto header = encodeWavHeader(WavHeader{});
  EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
  // The first block of the recording is not part of the pattern.
  EXPECT_TRUE(std::equal(buffer.begin() + 512, buffer.end(), file.begin() + 44));
  const auto chunk = encodeInfoChunk(buildPatternInfoChunk(someStamp, 9, remarkOf("Door bell")));
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), file.begin() + 36908));
  // The file's last byte is the remark length.
  EXPECT_EQ(file[37163], 9);
  EXPECT_EQ(dos.openHandles(), 0);

  const SndfileReading reading = readWithSndfile(root / "patterns/patt012.wav");
  expectThreeSecondsOfSixteenBitMono(reading);
  // Sample 0 of the file is element 256 of the buffer, as the skipped 512 bytes hold 256 samples:
  // 256 * 37 + 0x8000 is 42240.
  for (size_t i = 0; i < reading.samples.size(); i += 1000)
    EXPECT_EQ(static_cast<uint16_t>(reading.samples[i]), static_cast<uint16_t>((i + 256) * 37 + 0x8000)) << i;
}

TEST_F(WavFilesTest, PatternFileReplacesAnExistingLongerFile) {
  // Longer than the new file, so the size check fails if the old tail is kept. writeBytes also
  // creates the directory.
  writeBytes(root / "patterns/patt012.wav", std::vector<uint8_t>(50000, 0xAA));
  ASSERT_TRUE(writePattern(dos));
  EXPECT_EQ(std::filesystem::file_size(root / "patterns/patt012.wav"), 37164u);
}

TEST_F(WavFilesTest, CheckFileHoldsTheRingOldestFirst) {
  std::array<int16_t, 18432> ring{};
  // Values run from -9000 to 9431 without a repeat, so each sample shows which ring element it
  // came from.
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int16_t>(i - 9000);
  std::filesystem::create_directories(root / "checks/check007");
  // No rotation, one block of 256, half the ring, and the last block. Each round overwrites the
  // same file.
  for (uint16_t position : {uint16_t{0}, uint16_t{256}, uint16_t{9216}, uint16_t{18176}}) {
    ASSERT_TRUE(writeCheckFile(dos, "checks\\check007\\11201014.wav", ring, position, 7, someStamp));
    const std::vector<uint8_t> file = readBytes(root / "checks/check007/11201014.wav");
    ASSERT_EQ(file.size(), 37164u);
    const auto chunk = encodeInfoChunk(buildCheckInfoChunk(someStamp, 7));
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), file.begin() + 36908));
    const SndfileReading reading = readWithSndfile(root / "checks/check007/11201014.wav");
    expectThreeSecondsOfSixteenBitMono(reading);
    ASSERT_EQ(reading.samples.size(), ring.size());
    for (size_t k = 0; k < ring.size(); ++k) {
      // The position is the oldest element and reading wraps at the end: with position 18176,
      // sample 255 is the last ring element and sample 256 is ring[0], that is -9000. Only the
      // first mismatch is reported, since a wrong start would put thousands out of place.
      if (reading.samples[k] != ring[(position + k) % ring.size()]) {
        ADD_FAILURE() << "position " << position << ": sample " << k << " out of order";
        break;
      }
    }
  }
}

TEST_F(WavFilesTest, ReadPatternSamplesFillsElements256OnAndNothingElse) {
  std::filesystem::create_directory(root / "patterns");
  ASSERT_TRUE(writePattern(dos));
  // The filler shows which bytes the read touches: the first 512 must still hold it afterwards.
  std::vector<uint8_t> target(patternBufferBytes, 0x5A);
  ASSERT_TRUE(readPatternSamples(dos, "patterns\\patt012.wav", PatternBufferBytes(target.data(), target.size())));
  EXPECT_TRUE(std::all_of(target.begin(), target.begin() + 512, [](uint8_t b) { return b == 0x5A; }));
  EXPECT_TRUE(std::equal(target.begin() + 512, target.end(), buffer.begin() + 512));
  EXPECT_EQ(dos.openHandles(), 0);
}

// A file cut after the catalogue read it, and a missing one: both fail, and no handle is left open.
TEST_F(WavFilesTest, ReadPatternSamplesFailsOnAShortReadAndAMissingFile) {
  writeBytes(root / "patterns/patt003.wav", std::vector<uint8_t>(44 + 100, 0x11));
  // The first file ends 100 bytes into the samples. This one lacks the 256-byte INFO chunk and one
  // byte more, so only the last sample is incomplete.
  writeBytes(root / "patterns/patt005.wav", std::vector<uint8_t>(wavFileLength - 256 - 1, 0x22));
  std::vector<uint8_t> target(patternBufferBytes, 0x5A);
  const PatternBufferBytes view(target.data(), target.size());
  EXPECT_FALSE(readPatternSamples(dos, "patterns\\patt003.wav", view));
  EXPECT_FALSE(readPatternSamples(dos, "patterns\\patt005.wav", view));
  EXPECT_FALSE(readPatternSamples(dos, "patterns\\patt004.wav", view));
  EXPECT_EQ(dos.openHandles(), 0);
}

// A disk that fills up at any point of the file: the write reports failure and the file stays as far as it got.
TEST_F(WavFilesTest, DiskFullAnywhereFailsAndLeavesWhatWasWritten) {
  std::filesystem::create_directory(root / "patterns");
  // The limits fall before the first byte, inside the header, right after it, inside the samples,
  // right before the INFO chunk and one byte before the end.
  for (uint64_t quota : {uint64_t{0}, uint64_t{43}, uint64_t{44}, uint64_t{20000}, uint64_t{36908}, uint64_t{37163}}) {
    platform::DosFiles full(root.path(), quota);
    EXPECT_FALSE(writePattern(full)) << "quota " << quota;
    EXPECT_EQ(std::filesystem::file_size(root / "patterns/patt012.wav"), quota);
    EXPECT_EQ(full.openHandles(), 0);
  }
  // Exactly one file length has to be enough, which pins the limit from the other side.
  platform::DosFiles enough(root.path(), 37164);
  EXPECT_TRUE(writePattern(enough));

  std::array<int16_t, 18432> ring{};
  std::filesystem::create_directories(root / "checks/check001");
  // 37000 lies 92 bytes into the INFO chunk of the check file.
  platform::DosFiles full(root.path(), 37000);
  EXPECT_FALSE(writeCheckFile(full, "checks\\check001\\01010000.wav", ring, 0, 1, someStamp));
  EXPECT_EQ(std::filesystem::file_size(root / "checks/check001/01010000.wav"), 37000u);
}

// Recording a pattern again on a disk that fills up at any byte of the new file: the old recording stays
// whole and nothing else is left behind; with room enough the new one takes its place.
TEST_F(WavFilesTest, ReplacingAPatternOnAFullDiskKeepsTheOldOneWhole) {
  const std::vector<uint8_t> old(37164, 0x5A);
  writeBytes(root / "patterns/patt012.wav", old);
  // The name is in capitals while the host file is in small letters, so the replacement also has
  // to find the old file whatever the case, as DOS does.
  const auto replace = [&](platform::DosFiles& files) {
    return replacePatternFile(files, "patterns\\PATT012.WAV", ConstPatternBufferBytes(buffer.data(), buffer.size()),
                              someStamp, 4, remarkOf("Bell"));
  };
  for (uint64_t quota : {uint64_t{0}, uint64_t{44}, uint64_t{20000}, uint64_t{37163}}) {
    platform::DosFiles full(root.path(), quota);
    EXPECT_FALSE(replace(full)) << "quota " << quota;
    EXPECT_EQ(readBytes(root / "patterns/patt012.wav"), old) << "quota " << quota;
    // A single directory entry means that no partly written file stays beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "patterns"), {}), 1) << "quota " << quota;
    EXPECT_EQ(full.openHandles(), 0);
  }
  platform::DosFiles enough(root.path(), 37164);
  ASSERT_TRUE(replace(enough));
  std::filesystem::create_directory(root / "other");
  ASSERT_TRUE(writePatternFile(dos, "other\\patt012.wav", ConstPatternBufferBytes(buffer.data(), buffer.size()),
                               someStamp, 4, remarkOf("Bell")));
  // The name is taken from the listing, so the comparison does not depend on the case the replaced
  // file ends up with.
  const std::vector<std::filesystem::path> left(std::filesystem::directory_iterator(root / "patterns"), {});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(readBytes(left[0]), readBytes(root / "other/patt012.wav")) << "the same file as one written in place";
}

TEST_F(WavFilesTest, WriteProtectionAndMissingDirectoriesFail) {
  std::filesystem::create_directory(root / "patterns");
  writeBytes(root / "patterns/patt012.wav", std::vector<uint8_t>(37164, 0x33));
  // The file has the full length already, so only the 0x33 filler can tell whether anything was
  // written.
  makeReadOnly(root / "patterns/patt012.wav");
  EXPECT_FALSE(writePattern(dos));
  EXPECT_EQ(readBytes(root / "patterns/patt012.wav"), std::vector<uint8_t>(37164, 0x33)) << "left untouched";

  std::array<int16_t, 18432> ring{};
  std::filesystem::create_directories(root / "checks/check002");
  // Here the directory is protected, not a file: creating a new entry in it must fail and leave
  // none behind.
  makeReadOnly(root / "checks/check002");
  EXPECT_FALSE(writeCheckFile(dos, "checks\\check002\\01010000.wav", ring, 0, 2, someStamp));
  EXPECT_FALSE(writeCheckFile(dos, "checks\\check003\\01010000.wav", ring, 0, 3, someStamp)) << "no directory";
  EXPECT_FALSE(std::filesystem::exists(root / "checks/check002/01010000.wav"));
}

}  // namespace
}  // namespace storage
