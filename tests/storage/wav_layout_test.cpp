/*
 * Checks the byte layout of the WAV files in memory, without writing any. The header and both
 * kinds of INFO chunk are encoded and their fields read back at literal offsets, so a moved field
 * shows even if the encoder is consistent with itself. expectFixedInfoParts covers what the two
 * kinds share, and each test adds the name field, where they differ. Samples are coded and decoded
 * against a written-out byte list.
 */
#include "storage/wav_layout.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/little_endian.hpp"
#include "storage/text_bytes.hpp"

namespace storage {
namespace {

// Takes only literals of exactly 18 characters, since the array type counts the closing NUL; that
// NUL is not copied.
std::array<uint8_t, 18> stamp(const char (&text)[19]) {
  std::array<uint8_t, 18> bytes{};
  std::copy_n(text, 18, bytes.begin());
  return bytes;
}

// Keeps NULs, so a comparison covers padding as well as text.
std::string textAt(std::span<const uint8_t> bytes, size_t at, size_t count) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

TEST(WavHeaderTest, EncodesTheFixedFortyFourBytes) {
  const auto bytes = encodeWavHeader(WavHeader{});
  const std::span<const uint8_t> b(bytes);
  EXPECT_EQ(textAt(b, 0, 4), "RIFF");
  // The RIFF size leaves out its own 8-byte start: 37164 - 8.
  EXPECT_EQ(getLe32(b.subspan(4)), 37156u);
  EXPECT_EQ(textAt(b, 8, 8), "WAVEfmt ");
  EXPECT_EQ(getLe32(b.subspan(16)), 16u);
  EXPECT_EQ(getLe16(b.subspan(20)), 1u);
  EXPECT_EQ(getLe16(b.subspan(22)), 1u);
  EXPECT_EQ(getLe32(b.subspan(24)), 6144u);
  // Bytes per second: 6144 samples of 2 bytes.
  EXPECT_EQ(getLe32(b.subspan(28)), 12288u);
  EXPECT_EQ(getLe16(b.subspan(32)), 2u);
  EXPECT_EQ(getLe16(b.subspan(34)), 16u);
  EXPECT_EQ(textAt(b, 36, 4), "data");
  EXPECT_EQ(getLe32(b.subspan(40)), 36864u);
}

// Every fixed field of the INFO chunk at its offset, for both kinds.
void expectFixedInfoParts(std::span<const uint8_t, 256> c, uint32_t nameSize) {
  EXPECT_EQ(textAt(c, 0, 4), "LIST");
  // The chunk is 256 bytes, less the 8 of its identifier and size.
  EXPECT_EQ(getLe32(c.subspan(4)), 248u);
  EXPECT_EQ(textAt(c, 8, 8), "INFOICOP");
  // Sizes do not count the pad byte that brings an odd field to an even offset: 39 bytes from
  // offset 20 end at 58, 59 is padding, and the next field starts at 60.
  EXPECT_EQ(getLe32(c.subspan(16)), 39u);
  EXPECT_EQ(c[58], 0) << "the notice ends in a NUL";
  EXPECT_EQ(c[59], 0) << "pad byte";
  EXPECT_EQ(textAt(c, 60, 4), "IART");
  EXPECT_EQ(getLe32(c.subspan(64)), 30u);
  EXPECT_EQ(c[81], '\r');
  EXPECT_EQ(c[82], '\n');
  EXPECT_EQ(c[97], 0);
  EXPECT_EQ(textAt(c, 98, 4), "ISRC");
  EXPECT_EQ(getLe32(c.subspan(102)), 61u);
  EXPECT_EQ(c[137], '\r');
  EXPECT_EQ(c[138], '\n');
  EXPECT_EQ(c[166], 0);
  EXPECT_EQ(c[167], 0) << "pad byte";
  EXPECT_EQ(textAt(c, 168, 4), "ICRD");
  // 18 characters of stamp and two NULs; the even size needs no padding.
  EXPECT_EQ(getLe32(c.subspan(172)), 20u);
  EXPECT_EQ(textAt(c, 176, 18), "10:12  20 Nov 2001");
  EXPECT_EQ(c[194], 0);
  EXPECT_EQ(c[195], 0);
  EXPECT_EQ(textAt(c, 196, 4), "INAM");
  EXPECT_EQ(getLe32(c.subspan(200)), nameSize);
  // The project's texts fill their fields exactly: no NUL before the field's last byte.
  EXPECT_EQ(std::count(c.begin() + 20, c.begin() + 58, 0), 0);
  EXPECT_EQ(std::count(c.begin() + 68, c.begin() + 97, 0), 0);
  EXPECT_EQ(std::count(c.begin() + 106, c.begin() + 166, 0), 0);
  EXPECT_NE(textAt(c, 106, 166 - 106).find("Orvanne"), std::string::npos);
}

TEST(InfoChunkTest, PatternKindCarriesTheRemarkAndItsLength) {
  struct Case {
    std::string remark;
    uint8_t length;
  };
  // The usual name, a shorter text, one that fills all 32 bytes without a NUL, and none at all.
  for (const Case& test : {Case{"Pattern-012", 11}, Case{"Door bell", 9}, Case{std::string(32, 'x'), 32},
                           Case{"", 0}}) {
    std::array<uint8_t, 32> text{};
    std::copy(test.remark.begin(), test.remark.end(), text.begin());
    const auto chunk = encodeInfoChunk(buildPatternInfoChunk(stamp("10:12  20 Nov 2001"), test.length, text));
    // 32 bytes of remark and 19 NULs make 51. The size is odd, so offset 255 is the pad byte, and
    // the remark length is kept there.
    expectFixedInfoParts(chunk, 51);
    EXPECT_EQ(textAt(chunk, 204, 32), std::string(text.begin(), text.end())) << test.remark;
    EXPECT_EQ(std::count(chunk.begin() + 236, chunk.begin() + 255, 0), 19) << "19 NULs after the remark text";
    EXPECT_EQ(chunk[255], test.length);
  }
}

TEST(InfoChunkTest, CheckKindNamesThePattern) {
  const auto chunk = encodeInfoChunk(buildCheckInfoChunk(stamp("10:12  20 Nov 2001"), 7));
  expectFixedInfoParts(chunk, 52);
  // The 25 characters, with the number widened to three digits, are filled with spaces to 51. The
  // NUL at 255 counts as the 52nd byte here, so this kind has no pad byte.
  EXPECT_EQ(textAt(chunk, 204, 51), "Check-file to Pattern-007" + std::string(26, ' '));
  EXPECT_EQ(chunk[255], 0);
}

TEST(SampleCodingTest, SixteenBitLittleEndianBothWays) {
  // Zero, both signs, both ends of the range, and 0x1234, whose unequal bytes show the order: 0x34
  // comes first.
  const std::vector<int16_t> samples{0, 1, -1, 32767, -32768, 0x1234};
  std::vector<uint8_t> bytes(samples.size() * 2);
  encodeSamples(samples, bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12}));
  std::vector<int16_t> back(samples.size());
  decodeSamples(bytes, back);
  EXPECT_EQ(back, samples);
}

}  // namespace
}  // namespace storage
