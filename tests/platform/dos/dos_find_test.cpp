/*
 * Checks searching by pattern with DosFiles against real files in a fresh host directory. A test
 * lays out files through the fixture, opens DosFiles on the root, and passes one DiskTransferArea
 * from findFirst to the findNext calls that continue that search. A failing result ends a search,
 * and its error tells an exhausted directory from a missing one. The later tests combine searching
 * with deleteFile and removeDirectory, where the host directory's real contents decide the
 * outcome.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dos_fixture.hpp"
#include "platform/dos/dos_files.hpp"

namespace platform {
namespace {

struct DosFindFixture : testing::DosDirectoryFixture {
  // Gathers names in the order the search yields them, so comparisons with the result also check
  // order. The loop stops at the first result that is not ok, and that result's error goes to end
  // when the caller asks for it; a failing findFirst therefore gives an empty list.
  std::vector<std::string> namesFound(DosFiles& dos, const std::string& pattern, uint8_t attributes = 0,
                                      DosError* end = nullptr) {
    std::vector<std::string> names;
    DiskTransferArea area;
    DosResult result = dos.findFirst(pattern, attributes, area);
    while (result.ok) {
      names.push_back(area.found.name);
      result = dos.findNext(area);
    }
    if (end != nullptr) *end = result.error;
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(DosFindFixture, FindsOrdinaryFilesByPatternAsEightDotThreeNames) {
  hostFile("checks/check007/11201012.wav", std::string(37164, 's'));
  hostFile("checks/check007/11201013.WAV", "short");
  hostFile("checks/check007/notes.txt", "n");
  hostFile("checks/check007/README", "r");
  hostFile("checks/check007/.hidden.wav", "h");
  // Sixteen characters before the dot do not fit the eight allowed, so this file appears in none
  // of the lists below.
  hostFile("checks/check007/a-very-long-name.wav", "l");
  hostFile("checks/check007/inner/deep.wav", "d");
  readOnly("checks/check007/notes.txt");
  DosFiles dos(root);
  struct Case {
    std::string pattern;
    uint8_t attributes;
    Names names;
  };
  const Case cases[] = {
      {"checks\\check007\\*.*", 0, {"11201012.WAV", "11201013.WAV", "NOTES.TXT", "README"}},
      {"checks\\check007\\*.wav", 0, {"11201012.WAV", "11201013.WAV"}},
      {"CHECKS\\CHECK007\\1120101?.WAV", 0, {"11201012.WAV", "11201013.WAV"}},
      {"checks\\check007\\*", 0, {"README"}},
      {"checks\\check007\\notes.txt", 0, {"NOTES.TXT"}},  // read-only files are ordinary files too
      {"checks/check007/*.*", dos_attribute::directory, {"11201012.WAV", "11201013.WAV", "INNER", "NOTES.TXT",
                                                         "README"}},
  };
  // One DosFiles serves all the cases, so a finished search must not affect the next one.
  for (const Case& c : cases) EXPECT_EQ(namesFound(dos, c.pattern, c.attributes), c.names) << c.pattern;

  DiskTransferArea area;
  ASSERT_TRUE(dos.findFirst("checks\\check007\\*.*", 0, area).ok);
  EXPECT_EQ(area.found.name, "11201012.WAV");
  EXPECT_EQ(area.found.size, 37164u);
  EXPECT_EQ(area.found.attributes, 0);
  ASSERT_TRUE(dos.findNext(area).ok);
  ASSERT_TRUE(dos.findNext(area).ok);
  EXPECT_EQ(area.found.name, "NOTES.TXT");
  EXPECT_EQ(area.found.attributes, dos_attribute::readOnly);
  EXPECT_EQ(area.found.size, 1u);
  // The bits above the low nine count years from 1980, so a file changed in 2024 gives 44, which
  // passes the bound of 40.
  EXPECT_GE(area.found.date >> 9, 2020 - 1980);  // stamped with the host file's change (this decade or later)
}

TEST_F(DosFindFixture, ASearchEndsWithError18AndAMissingDirectoryGivesError3) {
  hostDirectory("checks/check001");
  hostFile("checks/check002/x.wav", "x");
  DosFiles dos(root);
  DosError end = DosError::none;
  EXPECT_EQ(namesFound(dos, "checks\\check001\\*.*", 0, &end), Names{});
  EXPECT_EQ(end, DosError::noMoreFiles);
  EXPECT_EQ(namesFound(dos, "checks\\check002\\*.*", 0, &end), Names{"X.WAV"});
  EXPECT_EQ(end, DosError::noMoreFiles);
  EXPECT_EQ(namesFound(dos, "checks\\check003\\*.*", 0, &end), Names{});
  EXPECT_EQ(end, DosError::pathNotFound);
  // No findFirst has filled this area, and findNext must still answer with an ordinary end of
  // search.
  DiskTransferArea untouched;
  EXPECT_EQ(dos.findNext(untouched).error, DosError::noMoreFiles);
}

TEST_F(DosFindFixture, DeletingEachFileFoundEmptiesTheDirectorySoItCanBeRemoved) {
  // The way a pattern's check directory is removed: remove, else find and delete each file, remove again.
  for (const char* name : {"11201012.wav", "11201013.wav", "11211540.wav", "12010000.wav"}) {
    hostFile(std::string("checks/check007/") + name, "c");
  }
  DosFiles dos(root);
  EXPECT_EQ(dos.removeDirectory("checks\\check007").error, DosError::accessDenied);
  DiskTransferArea area;
  int deleted = 0;
  // Each file is deleted while the search is still under way, so findNext has to go on correctly
  // after the entry it last returned has vanished. A skipped file would show in the count and make
  // the removal below fail.
  for (DosResult found = dos.findFirst("checks\\check007\\*.*", 0, area); found.ok; found = dos.findNext(area)) {
    ASSERT_TRUE(dos.deleteFile("checks\\check007\\" + area.found.name).ok) << area.found.name;
    ++deleted;
  }
  EXPECT_EQ(deleted, 4);
  EXPECT_TRUE(dos.removeDirectory("checks\\check007").ok);
  EXPECT_FALSE(hostExists("checks/check007"));
}

TEST_F(DosFindFixture, FilesTheSearchCannotSeeKeepTheirDirectory) {
  // This name has nothing before its dot and so no DOS form. The search passes over it, yet it
  // still occupies the host directory and makes the removal fail.
  hostFile("checks/check007/.keep", "");
  hostFile("checks/check007/11201012.wav", "c");
  DosFiles dos(root);
  EXPECT_EQ(namesFound(dos, "checks\\check007\\*.*"), Names{"11201012.WAV"});
  EXPECT_TRUE(dos.deleteFile("checks\\check007\\11201012.WAV").ok);
  EXPECT_EQ(dos.removeDirectory("checks\\check007").error, DosError::accessDenied);
}

}  // namespace
}  // namespace platform
