/*
 * Checks the in-memory side of the pattern catalogue: the bit set over pattern numbers 1 to 255,
 * the state of a new catalogue, and the copying of slot fields from the end of a pattern file. No
 * files are touched; the fields come from a hand-made 80-byte tail.
 */
#include <gtest/gtest.h>

#include <string>

#include "storage/pattern_catalogue.hpp"

namespace storage {
namespace {

TEST(PatternBitsTest, PatternNIsBitNMinusOneOfItsWord) {
  struct Case {
    uint8_t number;
    size_t word;
    uint32_t bit;
  };
  // Pattern n sits in word (n - 1) / 32 at bit (n - 1) % 32: for 255 that is 254 = 7 * 32 + 30.
  for (const Case& c : {Case{1, 0, 1u << 0}, Case{32, 0, 1u << 31}, Case{33, 1, 1u << 0}, Case{255, 7, 1u << 30}}) {
    PatternBits bits;
    setBit(bits, c.number);
    for (size_t w = 0; w < bits.words.size(); ++w)
      EXPECT_EQ(bits.words[w], w == c.word ? c.bit : 0u) << int(c.number) << " word " << w;
    EXPECT_TRUE(testBit(bits, c.number));
    EXPECT_EQ(countBits(bits), 1);
    clearBit(bits, c.number);
    EXPECT_FALSE(testBit(bits, c.number));
    EXPECT_EQ(countBits(bits), 0);
  }
}

TEST(PatternBitsTest, CountsAllTwoHundredFiftyFiveAndIgnoresZero) {
  PatternBits bits;
  // The counter is wider than the pattern number because a uint8_t would wrap from 255 to 0 and
  // the loop would not end.
  for (uint16_t n = 1; n <= 255; ++n) setBit(bits, static_cast<uint8_t>(n));
  EXPECT_EQ(countBits(bits), 255);
  EXPECT_EQ(bits.words[7] >> 31, 0u) << "bit 255 is never used";
  // Number 0 stands for no pattern: setting it must change nothing, and testing it gives false.
  setBit(bits, 0);
  EXPECT_EQ(countBits(bits), 255);
  EXPECT_FALSE(testBit(bits, 0));
}

TEST(PatternCatalogueTest, StartsWithDefaultRemarksAndNothingExisting) {
  const PatternCatalogue catalogue = makePatternCatalogue(true);
  // The argument selects how many patterns may be marked at once, 12 or just 1.
  EXPECT_EQ(catalogue.markLimit, 12);
  EXPECT_EQ(makePatternCatalogue(false).markLimit, 1);
  EXPECT_EQ(countExisting(catalogue), 0);
  EXPECT_EQ(countMarked(catalogue), 0);
  const PatternSlot& slot = patternSlot(catalogue, 12);
  EXPECT_EQ(slot.remarkLength, 11);
  EXPECT_EQ(std::string(slot.remarkText.begin(), slot.remarkText.end()), "Pattern-012" + std::string(21, '\0'));
  EXPECT_EQ(std::string(createdText(catalogue, 255).begin(), createdText(catalogue, 255).end()),
            std::string(18, ' '));
  EXPECT_EQ(std::string(patternSlot(catalogue, 255).remarkText.begin(),
                        patternSlot(catalogue, 255).remarkText.begin() + 11),
            "Pattern-255");
}

TEST(PatternCatalogueTest, TakesSlotFieldsFromTheFileTailAndCutsLongLengths) {
  struct Case {
    uint8_t storedLength;
    uint8_t expectedLength;
  };
  for (const Case& c : {Case{0, 0}, Case{9, 9}, Case{32, 32}, Case{33, 32}, Case{255, 32}}) {
    std::array<uint8_t, 80> tail{};
    // Every byte gets a distinct value, 0x40 to 0x8F, so a field read from a wrong offset shows.
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(0x40 + i);
    tail[79] = c.storedLength;
    PatternCatalogue catalogue = makePatternCatalogue(true);
    takeSlotFields(catalogue, 5, tail);
    for (size_t i = 0; i < 18; ++i) EXPECT_EQ(createdText(catalogue, 5)[i], 0x40 + i);
    // The remark starts at tail offset 28 and is copied in full whatever the stored length says;
    // only the length is cut to 32.
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(patternSlot(catalogue, 5).remarkText[i], 0x40 + 28 + i);
    EXPECT_EQ(patternSlot(catalogue, 5).remarkLength, c.expectedLength) << int(c.storedLength);
  }
}

}  // namespace
}  // namespace storage
