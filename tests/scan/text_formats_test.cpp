#include "scan/text_formats.hpp"

#include <gtest/gtest.h>

namespace scan {
namespace {

TEST(BlockEndTime, IsTheEndOfTheBlockRoundedToMilliseconds) {
  struct Case {
    uint32_t block;
    const char* text;
  };
  // Block b ends at 256 (b + 1) / 6144 s = (b + 1) / 24 s.
  const Case cases[] = {{0, "0.042"}, {1, "0.083"}, {2, "0.125"}, {23, "1.000"}, {24, "1.042"},
                        {86399, "3600.000"}, {4294967294u, "178956970.625"}};
  for (const Case& c : cases) EXPECT_EQ(blockEndTime(c.block), c.text) << c.block;
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(csvField("night.wav"), "night.wav");
  EXPECT_EQ(csvField("a,b"), "\"a,b\"");
  EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csvField("two\nlines"), "\"two\nlines\"");
}

TEST(JsonString, EscapesAndKeepsWellFormedUtf8) {
  EXPECT_EQ(jsonString("Дверь \"1\"\\"), "\"Дверь \\\"1\\\"\\\\\"");
  EXPECT_EQ(jsonString(std::string("tab\there\x01\0", 10)), "\"tab\\u0009here\\u0001\\u0000\"");
  // A host name with bytes that are no UTF-8 still gives a valid string.
  EXPECT_EQ(jsonString("a\xFF" "b\xC3"), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace scan
