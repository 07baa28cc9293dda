/*
 * Checks the text log "listing.lst" that a comparison run writes: a start entry with the table
 * head and the compared patterns, one row per coincidence, and a finish entry that closes the
 * table. The tests drive the writers with a virtual clock and compare the bytes on disk with a
 * golden file or with cells cut out at fixed offsets. The start entry has to come first, since the
 * other two append to an existing file and fail without one. One LogRowTail is passed to every
 * entry and receives its time stamp. The failure tests limit the disk space or take away write
 * access.
 */
#include "storage/coincidence_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/bios/bios.hpp"
#include "platform/machine/machine.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/scratch_directory.hpp"

namespace storage {
namespace {

using testing_support::makeReadOnly;
using testing_support::readBytes;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;

std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

void setRemark(PatternCatalogue& catalogue, uint8_t n, const std::string& remark) {
  PatternSlot& slot = patternSlot(catalogue, n);
  // Clearing first matters: the unused end of the field must be NUL, or the tail of a longer
  // earlier remark would show in the log.
  slot.remarkText.fill(0);
  std::copy(remark.begin(), remark.end(), slot.remarkText.begin());
  slot.remarkLength = static_cast<uint8_t>(remark.size());
}

// A run on the virtual clock whose real-time clock starts on 20 November 2001 at 10:12:13.
class CoincidenceLogTest : public ::testing::Test {
 protected:
  ScratchDirectory root;
  platform::DosFiles dos{root.path()};
  // The Bios is constructed from the machine, so machine has to be declared before bios.
  platform::Machine machine{platform::ClockMode::virtualTime};
  platform::Bios bios{machine, platform::BiosOptions{true, platform::LocalDateTime{2001, 11, 20, 10, 12, 13}}};
  PatternCatalogue catalogue = makePatternCatalogue(true);
  LogRowTail rowTail;

  // Moves the clock to a time of day, counted from the start at 10:12:13: at(10, 14, 2) is 120 -
  // 11 = 109 seconds after it. Hours above 23 reach the following day.
  void at(int hours, int minutes, int seconds) {
    const int64_t since = (hours - 10) * 3600 + (minutes - 12) * 60 + (seconds - 13);
    machine.clock().advanceTo(since * platform::nanosecondsPerSecond);
  }
  // What the coincidence handling fills in before it writes the check file and the row.
  CheckFilePath checkFileOf(uint8_t n) {
    CheckFilePath path;
    setCheckFilePattern(path, n);
    // The file name comes from the clock at this moment, so a test has to call at() before it asks
    // for the path.
    makeCheckFileName(bios, checkFileBaseName(path));
    return path;
  }
  std::vector<uint8_t> log() const { return readBytes(root / "listing.lst"); }
};

TEST_F(CoincidenceLogTest, ARunWithCheckFilesWritesTheTableByteForByte) {
  setRemark(catalogue, 7, "Door bell");
  const std::array<uint8_t, 1> compared{7};
  ASSERT_TRUE(writeLogStart(dos, bios, rowTail, 0, compared, catalogue));
  at(10, 14, 2);
  const CheckFilePath checkFile = checkFileOf(7);
  EXPECT_EQ(checkFilePathString(checkFile), "checks\\check007\\11201014.wav");
  ASSERT_TRUE(writeLogCoincidence(dos, bios, rowTail, 0, true, 7, catalogue, checkFile));
  at(10, 20, 55);
  ASSERT_TRUE(writeLogFinish(dos, bios, rowTail));
  EXPECT_EQ(dos.openHandles(), 0);

  const std::vector<uint8_t> golden = readBytes(std::string(STORAGE_GOLDEN_DIR) + "/door_bell_run.lst");
  // 794 bytes are the start entry of 313 + 7 + 78, one pattern row of 99, one coincidence row of
  // 99 and a finish entry of 198.
  ASSERT_EQ(golden.size(), 794u);
  EXPECT_EQ(asText(log()), asText(golden));

  // The next run appends a whole new table after one empty line; nothing before it changes.
  ASSERT_TRUE(writeLogStart(dos, bios, rowTail, 0, compared, catalogue));
  const std::vector<uint8_t> twice = log();
  EXPECT_TRUE(std::equal(golden.begin(), golden.end(), twice.begin()));
  // Compares the four line-end bytes and the 97-character top border; what follows holds a later
  // time and would differ.
  EXPECT_EQ(asText(twice).substr(golden.size(), 4 + 97), asText(golden).substr(0, 4 + 97));
}

TEST_F(CoincidenceLogTest, StartListsEveryComparedPatternInOrder) {
  std::vector<uint8_t> compared;
  for (uint8_t n = 10; n < 22; ++n) {
    compared.push_back(n);
    setRemark(catalogue, n, n % 2 == 0 ? "Same" : "Odd " + std::to_string(n));
  }
  // The stored length is still the 6 of "Odd 21", yet all 32 letters are expected below: the row
  // takes the whole field and does not cut it at remarkLength.
  patternSlot(catalogue, 21).remarkText.fill(0xE0);  // 32 Cyrillic letters, as stored
  ASSERT_TRUE(writeLogStart(dos, bios, rowTail, 1, compared, catalogue));
  const std::string text = asText(log());
  // The first row ends at 313 + 7 + 78 = 398, and each of the twelve pattern rows adds 99 bytes,
  // line end included.
  ASSERT_EQ(text.size(), 313u + 7 + 78 + 12 * 99);
  EXPECT_EQ(text.substr(313, 7), "\xB3  CD  ");
  for (size_t i = 0; i < 12; ++i) {
    const std::string row = text.substr(398 + 99 * i, 99);
    const uint8_t n = compared[i];
    const std::string remark = n == 21 ? std::string(32, '\xE0')
                               : n % 2 == 0 ? "Same" + std::string(28, ' ')
                                            : "Odd " + std::to_string(n) + std::string(26, ' ');
    // The remark cell starts 43 bytes into the row: the line end, four empty cells of 11, 6, 8 and
    // 11 characters, and five borders.
    EXPECT_EQ(row.substr(43, 32), remark) << int(n);
  }
}

TEST_F(CoincidenceLogTest, CoincidenceRowCells) {
  ASSERT_TRUE(writeLogStart(dos, bios, rowTail, 0, std::array<uint8_t, 1>{3}, catalogue));
  const size_t startSize = log().size();
  at(9 + 24, 5, 7);  // the next day, five past nine
  // With the check file flag false the path is not shown and the cell reads "Absent", so an empty
  // path will do.
  ASSERT_TRUE(writeLogCoincidence(dos, bios, rowTail, 2, false, 3, catalogue, CheckFilePath{}));
  const std::string row = asText(log()).substr(startSize);
  // The literals are split after \xB3 where the next character is a hex digit, such as C or 2;
  // otherwise it would be read as part of the escape.
  EXPECT_EQ(row, "\r\n\xB3" "Coincidence\xB3 Mic. \xB3 9:05:07\xB3" "21 Nov 2001\xB3Pattern-003" + std::string(21, ' ') +
                     "\xB3        Absent        \xB3");
}

TEST_F(CoincidenceLogTest, OnlyTheStartEntryCreatesTheFile) {
  EXPECT_FALSE(writeLogCoincidence(dos, bios, rowTail, 0, false, 1, catalogue, CheckFilePath{}));
  EXPECT_FALSE(writeLogFinish(dos, bios, rowTail));
  EXPECT_FALSE(std::filesystem::exists(root / "listing.lst"));
}

TEST_F(CoincidenceLogTest, EveryEntryFailsOnAFullDiskAndKeepsWhatFitted) {
  setRemark(catalogue, 7, "Door bell");
  const std::array<uint8_t, 1> compared{7};
  struct Case {
    const char* entry;
    uint64_t quota;
    size_t kept;  // bytes of the entry that reach the file
  };
  // Quota 313 ends exactly at the end of the fixed table head, and 450 ends inside the pattern
  // row, 450 - 398 = 52 bytes into it. With quota 0 the file is still created, only empty.
  for (const Case& c : {Case{"start", 0, 0}, Case{"start", 313, 313}, Case{"start", 450, 450},
                        Case{"coincidence", 50, 50}, Case{"finish", 120, 120}}) {
    ScratchDirectory here;
    platform::DosFiles files(here.path());
    const std::string entry = c.entry;
    size_t before = 0;
    if (entry != "start") {
      // The earlier entry goes through a separate DosFiles without a quota, so the limit below
      // applies only to the bytes of the entry under test.
      ASSERT_TRUE(writeLogStart(files, bios, rowTail, 0, compared, catalogue));
      before = std::filesystem::file_size(here / "listing.lst");
    }
    platform::DosFiles full(here.path(), c.quota);
    const bool written = entry == "start"         ? writeLogStart(full, bios, rowTail, 0, compared, catalogue)
                         : entry == "coincidence" ? writeLogCoincidence(full, bios, rowTail, 0, true, 7, catalogue,
                                                                        checkFileOf(7))
                                                  : writeLogFinish(full, bios, rowTail);
    EXPECT_FALSE(written) << c.entry << " " << c.quota;
    // A failed entry is not rolled back: the bytes that fitted stay behind the older content.
    EXPECT_EQ(std::filesystem::file_size(here / "listing.lst"), before + c.kept) << c.entry << " " << c.quota;
    EXPECT_EQ(full.openHandles(), 0);
  }
}

TEST_F(CoincidenceLogTest, AWriteProtectedLogOrDirectoryFails) {
  writeBytes(root / "listing.lst", {'o', 'l', 'd'});
  makeReadOnly(root / "listing.lst");
  EXPECT_FALSE(writeLogStart(dos, bios, rowTail, 0, std::array<uint8_t, 1>{1}, catalogue));
  EXPECT_FALSE(writeLogFinish(dos, bios, rowTail));
  EXPECT_EQ(asText(log()), "old");

  ScratchDirectory protectedRoot;
  makeReadOnly(protectedRoot.path());
  // Here no log exists yet, so it is creating the file that fails, not opening it.
  platform::DosFiles files(protectedRoot.path());
  EXPECT_FALSE(writeLogStart(files, bios, rowTail, 0, std::array<uint8_t, 1>{1}, catalogue));
}

}  // namespace
}  // namespace storage
