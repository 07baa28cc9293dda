/*
 * Checks how the catalogue follows the pattern files on disk: loading a slot, marking patterns up
 * to the limit, saving an edited remark and reading back a recorded pattern. A load resets the
 * slot and then takes the fields from the file, if there is one of exactly 37164 bytes, so the
 * catalogue is brought up to date by loading again after each change on disk. Marks are given
 * during loading while fewer than the limit are set, which makes the order of loads significant.
 * The fixture keeps the scratch directory, the DosFiles on it and a catalogue with a limit of 12;
 * some tests add a catalogue or a DosFiles of their own.
 */
#include "storage/pattern_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bios/bios.hpp"
#include "platform/machine/machine.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/file_names.hpp"
#include "storage/scratch_directory.hpp"
#include "storage/wav_files.hpp"

namespace storage {
namespace {

using testing_support::makeReadOnly;
using testing_support::readBytes;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;

std::string patternFile(uint8_t n) {
  // Adding 1000 and dropping the first digit pads with zeros: 7 becomes 1007 and then "007".
  const std::string digits = std::to_string(1000 + n).substr(1);
  return "patterns/patt" + digits + ".wav";
}

// A file of the pattern length whose bytes are arbitrary; the catalogue looks at nothing but the length and
// the two fields at the end.
std::vector<uint8_t> foreignPatternFile(const std::string& created, const std::string& remark, uint8_t length) {
  std::vector<uint8_t> bytes(37164);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  std::copy(created.begin(), created.end(), bytes.begin() + 37084);
  std::fill(bytes.begin() + 37112, bytes.begin() + 37144, 0);
  std::copy(remark.begin(), remark.end(), bytes.begin() + 37112);
  bytes[37163] = length;
  return bytes;
}

std::string remarkText(const PatternCatalogue& catalogue, uint8_t n) {
  const PatternSlot& slot = patternSlot(catalogue, n);
  return std::string(slot.remarkText.begin(), slot.remarkText.end());
}

void setRemarkForTest(PatternSlot& slot, const std::string& remark) {
  slot.remarkText.fill(0);
  std::copy(remark.begin(), remark.end(), slot.remarkText.begin());
  slot.remarkLength = static_cast<uint8_t>(remark.size());
}

class PatternCatalogueFiles : public ::testing::Test {
 protected:
  ScratchDirectory root;
  platform::DosFiles dos{root.path()};
  PatternCatalogue catalogue = makePatternCatalogue(true);

  void putPattern(uint8_t n, const std::string& remark = "Door bell") {
    writeBytes(root / patternFile(n), foreignPatternFile("10:12  20 Nov 2001", remark, remark.size() & 0xFF));
  }
  void loadAll() {
    // Loads in ascending order like a start-up, so the lowest existing numbers get the marks. The
    // 16-bit counter lets the loop end after 255.
    for (uint16_t n = 1; n <= 255; ++n) loadPatternSlot(dos, catalogue, static_cast<uint8_t>(n));
  }
};

TEST_F(PatternCatalogueFiles, AnyFileOfTheRightLengthIsAPattern) {
  // The remark is five CP866 letters, which must come back as the same bytes.
  writeBytes(root / patternFile(9), foreignPatternFile(" 9:05   5 Jan 2025", "\x84\xa2\xa5\xe0\xac", 5));
  ASSERT_TRUE(loadPatternSlot(dos, catalogue, 9));
  EXPECT_TRUE(isExisting(catalogue, 9));
  EXPECT_TRUE(isMarked(catalogue, 9));
  EXPECT_EQ(std::string(createdText(catalogue, 9).begin(), createdText(catalogue, 9).end()), " 9:05   5 Jan 2025");
  EXPECT_EQ(remarkText(catalogue, 9), "\x84\xa2\xa5\xe0\xac" + std::string(27, '\0'));
  EXPECT_EQ(patternSlot(catalogue, 9).remarkLength, 5);
  EXPECT_EQ(dos.openHandles(), 0);
}

TEST_F(PatternCatalogueFiles, AnythingElseInThePlaceOfTheFileIsAnEmptySlot) {
  struct Case {
    const char* what;
    void (*make)(const ScratchDirectory&, const std::string&);
  };
  const Case cases[] = {
      {"missing", [](const ScratchDirectory&, const std::string&) {}},
      {"one byte short",
       [](const ScratchDirectory& r, const std::string& f) { writeBytes(r / f, std::vector<uint8_t>(37163)); }},
      {"one byte long",
       [](const ScratchDirectory& r, const std::string& f) { writeBytes(r / f, std::vector<uint8_t>(37165)); }},
      {"empty", [](const ScratchDirectory& r, const std::string& f) { writeBytes(r / f, {}); }},
      {"a directory",
       [](const ScratchDirectory& r, const std::string& f) { std::filesystem::create_directories(r / f); }},
      {"a dangling link",
       [](const ScratchDirectory& r, const std::string& f) {
         // Creating a link does not create the directories above it, so the parent has to be made
         // first.
         std::filesystem::create_directories((r / f).parent_path());
         std::filesystem::create_symlink(r / "nowhere.wav", r / f);
       }},
  };
  for (const Case& c : cases) {
    ScratchDirectory here;
    platform::DosFiles files(here.path());
    c.make(here, patternFile(20));
    // A slot that held a pattern before: the load puts it back to its empty state.
    PatternCatalogue before = makePatternCatalogue(true);
    // Every field is given a value that differs from the empty state, so that a load which returns
    // early without resetting one of them is caught.
    setExists(before, 20);
    setMarked(before, 20);
    patternSlot(before, 20).remarkLength = 3;
    createdText(before, 20).fill('x');
    EXPECT_FALSE(loadPatternSlot(files, before, 20)) << c.what;
    EXPECT_FALSE(isExisting(before, 20)) << c.what;
    EXPECT_FALSE(isMarked(before, 20)) << c.what;
    EXPECT_EQ(remarkText(before, 20), "Pattern-020" + std::string(21, '\0')) << c.what;
    EXPECT_EQ(patternSlot(before, 20).remarkLength, 11) << c.what;
    EXPECT_EQ(std::string(createdText(before, 20).begin(), createdText(before, 20).end()), std::string(18, ' '))
        << c.what;
    // Files of a wrong length are opened before they are rejected, so each refusal also has to
    // close its handle.
    EXPECT_EQ(files.openHandles(), 0) << c.what;
  }
}

TEST_F(PatternCatalogueFiles, StartUpMarksTheLowestValidPatternsUpToTheLimit) {
  // Fourteen patterns for twelve marks: 103 is the twelfth in ascending order, so 104 and 200
  // exist but stay unmarked.
  for (uint8_t n : {3, 5, 8, 13, 21, 34, 55, 89, 100, 101, 102, 103, 104, 200}) putPattern(n);
  loadAll();
  EXPECT_EQ(countExisting(catalogue), 14);
  EXPECT_EQ(countMarked(catalogue), 12);
  EXPECT_TRUE(isMarked(catalogue, 103));
  EXPECT_FALSE(isMarked(catalogue, 104));
  EXPECT_FALSE(isMarked(catalogue, 200));

  PatternCatalogue withoutMmx = makePatternCatalogue(false);
  for (uint16_t n = 1; n <= 255; ++n) loadPatternSlot(dos, withoutMmx, static_cast<uint8_t>(n));
  EXPECT_EQ(countMarked(withoutMmx), 1);
  // With a limit of one, the mark goes to the first pattern found, number 3.
  EXPECT_TRUE(isMarked(withoutMmx, 3));
}

TEST_F(PatternCatalogueFiles, ANewPatternIsMarkedOnlyBelowTheLimit) {
  for (uint8_t n = 1; n <= 11; ++n) putPattern(n);
  loadAll();
  ASSERT_EQ(countMarked(catalogue), 11);
  putPattern(50);
  // The load finds 11 marks and gives the twelfth to pattern 50; pattern 51 then finds the limit
  // reached. It still loads successfully, since the result tells whether a pattern exists and not
  // whether it is marked.
  EXPECT_TRUE(loadPatternSlot(dos, catalogue, 50));
  EXPECT_TRUE(isMarked(catalogue, 50)) << "11 were marked";
  putPattern(51);
  EXPECT_TRUE(loadPatternSlot(dos, catalogue, 51));
  EXPECT_FALSE(isMarked(catalogue, 51)) << "12 were marked";
}

TEST_F(PatternCatalogueFiles, ErasingAMarkedPatternUnmarksItAndRestoresTheDefaultRemark) {
  putPattern(7, "Door bell");
  ASSERT_TRUE(loadPatternSlot(dos, catalogue, 7));
  ASSERT_TRUE(isMarked(catalogue, 7));
  std::filesystem::remove(root / patternFile(7));
  // The same call serves after an erasure: with the file gone it returns false, which here is the
  // expected outcome, and clears the existing and marked bits.
  EXPECT_FALSE(loadPatternSlot(dos, catalogue, 7));
  EXPECT_FALSE(isMarked(catalogue, 7));
  EXPECT_EQ(remarkText(catalogue, 7).substr(0, 11), "Pattern-007");
}

TEST_F(PatternCatalogueFiles, NothingCountsWithoutAPatternsDirectory) {
  loadAll();
  EXPECT_EQ(countExisting(catalogue), 0);
  EXPECT_EQ(countMarked(catalogue), 0);
}

TEST_F(PatternCatalogueFiles, SaveRemarkRewritesOnlyTheRemarkAreaAndReloads) {
  putPattern(4, "Door bell");
  const std::vector<uint8_t> before = readBytes(root / patternFile(4));
  ASSERT_TRUE(loadPatternSlot(dos, catalogue, 4));
  // Taken away so that the check at the end can tell a fresh mark from the old one. It also shows
  // a side effect: saving the remark of an unmarked pattern can mark it again.
  clearMarked(catalogue, 4);
  PatternSlot& slot = patternSlot(catalogue, 4);
  slot.remarkText.fill(0);
  const std::string edited(32, 'Z');
  std::copy(edited.begin(), edited.end(), slot.remarkText.begin());
  slot.remarkLength = 32;

  ASSERT_TRUE(saveRemark(dos, catalogue, 4));
  const std::vector<uint8_t> after = readBytes(root / patternFile(4));
  ASSERT_EQ(after.size(), 37164u);
  // The creation text at 37084 lies before the remark area, so the equal range covers it as well:
  // editing a remark does not change the creation time.
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 37112, after.begin())) << "nothing before the area";
  EXPECT_EQ(std::string(after.begin() + 37112, after.begin() + 37144), edited);
  // The 19 bytes between the remark and the length held arbitrary values before; the save writes
  // them as zeros. The area is thus 32 + 19 + 1 = 52 bytes.
  EXPECT_EQ(std::count(after.begin() + 37144, after.begin() + 37163, 0), 19);
  EXPECT_EQ(after[37163], 32);
  EXPECT_TRUE(isMarked(catalogue, 4)) << "the reload marks it while fewer than the limit are marked";
  EXPECT_EQ(dos.openHandles(), 0);
}

TEST_F(PatternCatalogueFiles, SaveRemarkOfAnEmptySlotWritesNothingAndKeepsTheEdit) {
  patternSlot(catalogue, 30).remarkLength = 4;
  std::copy_n("Bell", 4, patternSlot(catalogue, 30).remarkText.begin());
  // An empty slot has no file to update, and that counts as success. There is no reload either,
  // since a load would put the default remark back over the edit.
  EXPECT_TRUE(saveRemark(dos, catalogue, 30));
  EXPECT_FALSE(std::filesystem::exists(root / "patterns"));
  EXPECT_EQ(remarkText(catalogue, 30).substr(0, 4), "Bell");
}

TEST_F(PatternCatalogueFiles, SaveRemarkFailsOnAWriteProtectedFileOrAFullDisk) {
  putPattern(4, "Door bell");
  ASSERT_TRUE(loadPatternSlot(dos, catalogue, 4));
  patternSlot(catalogue, 4).remarkText.fill('Q');
  const std::vector<uint8_t> original = readBytes(root / patternFile(4));

  // This quota lets ten bytes through, so the write breaks off inside the remark.
  platform::DosFiles full(root.path(), 10);
  EXPECT_FALSE(saveRemark(full, catalogue, 4));
  const std::vector<uint8_t> partly = readBytes(root / patternFile(4));
  EXPECT_EQ(std::count(partly.begin() + 37112, partly.begin() + 37122, 'Q'), 10) << "the ten bytes that fitted";
  // The bytes after the break keep their old values, which shows that the file is overwritten in
  // place and neither cut nor built anew. A failed save can therefore leave a mixture of both
  // remarks.
  EXPECT_TRUE(std::equal(original.begin() + 37122, original.end(), partly.begin() + 37122));
  EXPECT_EQ(full.openHandles(), 0);

  makeReadOnly(root / patternFile(4));
  EXPECT_FALSE(saveRemark(dos, catalogue, 4));
  // The comparison is with the partly written state, since the first failure has already changed
  // the file.
  EXPECT_EQ(readBytes(root / patternFile(4)), partly);
}

// The record action's path: a pattern recorded into an empty slot gets the slot's default remark and the
// clock's creation stamp, passes the length test and loads back as it was written; a second recording into the
// slot keeps the remark the slot had.
TEST_F(PatternCatalogueFiles, ARecordedPatternLoadsBackWithItsStampAndRemark) {
  platform::Machine machine{platform::ClockMode::virtualTime};
  const platform::Bios bios{machine, platform::BiosOptions{true, platform::LocalDateTime{2001, 11, 20, 10, 12, 13}}};
  std::filesystem::create_directory(root / "patterns");
  const std::vector<uint8_t> recording(patternBufferBytes, 0x21);
  std::array<uint8_t, 18> stamp = blankCreationStamp;
  stampCreationDate(bios, stamp);

  // This is a reference into the catalogue and not a copy, so the second write below picks up the
  // remark that was set in between.
  const PatternSlot& slot = patternSlot(catalogue, 12);
  ASSERT_TRUE(writePatternFile(dos, patternFilePath(12), ConstPatternBufferBytes(recording.data(), recording.size()),
                               stamp, slot.remarkLength, slot.remarkText));
  ASSERT_TRUE(loadPatternSlot(dos, catalogue, 12));
  EXPECT_EQ(std::string(createdText(catalogue, 12).begin(), createdText(catalogue, 12).end()), "10:12  20 Nov 2001");
  EXPECT_EQ(remarkText(catalogue, 12), "Pattern-012" + std::string(21, '\0'));
  EXPECT_EQ(patternSlot(catalogue, 12).remarkLength, 11);

  setRemarkForTest(patternSlot(catalogue, 12), "Door bell");
  // 125 seconds after 10:12:13 is 10:14:18; the stamp has no seconds and reads 10:14.
  machine.clock().advanceTo(125 * platform::nanosecondsPerSecond);
  stampCreationDate(bios, stamp);
  ASSERT_TRUE(writePatternFile(dos, patternFilePath(12), ConstPatternBufferBytes(recording.data(), recording.size()),
                               stamp, slot.remarkLength, slot.remarkText));
  ASSERT_TRUE(loadPatternSlot(dos, catalogue, 12));
  EXPECT_EQ(std::string(createdText(catalogue, 12).begin(), createdText(catalogue, 12).end()), "10:14  20 Nov 2001");
  // The load resets the slot before reading, so the remark can only have survived by way of the
  // file.
  EXPECT_EQ(remarkText(catalogue, 12), "Door bell" + std::string(23, '\0'));
  EXPECT_EQ(patternSlot(catalogue, 12).remarkLength, 9);
}

}  // namespace
}  // namespace storage
