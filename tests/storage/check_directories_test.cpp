/*
 * Checks how the per-pattern directories below "checks" are made when a comparison starts and how
 * one of them is removed with its contents. Each test builds a real directory tree in a scratch
 * directory, calls the storage function through a DosFiles rooted there, and then looks at the
 * tree with std::filesystem. Removal has to report failure whenever the directory survives, and
 * the failure cases cover the different reasons for that.
 */
#include "storage/check_directories.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "storage/scratch_directory.hpp"

namespace storage {
namespace {

using testing_support::makeReadOnly;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;

class CheckDirectoriesTest : public ::testing::Test {
 protected:
  ScratchDirectory root;
  // Members are initialised in declaration order, so root has to stay above dos, which takes its
  // path.
  platform::DosFiles dos{root.path()};
};

TEST_F(CheckDirectoriesTest, ComparisonStartMakesTheParentAndOneDirectoryPerPatternEveryTime) {
  const std::array<uint8_t, 3> compared{7, 12, 255};
  createCheckDirectories(dos, compared);
  createCheckDirectories(dos, compared);  // the second start finds them there
  for (const char* name : {"checks/check007", "checks/check012", "checks/check255"})
    EXPECT_TRUE(std::filesystem::is_directory(root / name)) << name;
  // The count catches stray directories that the name checks above would miss, including ones
  // added by the second call.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "checks"), {}), 3);
}

TEST_F(CheckDirectoriesTest, RemovingWhatIsThere) {
  struct Case {
    const char* what;
    std::vector<const char*> files;
  };
  for (const Case& c : {Case{"never compared", {}}, Case{"compared, never matched", {}},
                        Case{"three check files", {"11201014.wav", "11201015.wav", "12312359.wav"}}}) {
    ScratchDirectory here;
    platform::DosFiles files(here.path());
    // The names are compared as std::string because comparing the char pointers would compare
    // addresses. Only the first case skips the directory, which shows that removing an absent
    // directory counts as success.
    if (std::string(c.what) != "never compared") std::filesystem::create_directories(here / "checks/check042");
    for (const char* file : c.files) writeBytes(here / (std::string("checks/check042/") + file), {1, 2, 3});
    EXPECT_TRUE(removeCheckDirectory(files, 42)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(here / "checks/check042")) << c.what;
  }
}

TEST_F(CheckDirectoriesTest, RemovalLeavesOtherPatternsAndTheParentAlone) {
  std::filesystem::create_directories(root / "checks/check001");
  // The neighbour holds a file, so a removal that searched too widely would be noticed by its
  // loss.
  writeBytes(root / "checks/check002/01010000.wav", {1});
  EXPECT_TRUE(removeCheckDirectory(dos, 1));
  EXPECT_TRUE(std::filesystem::exists(root / "checks/check002/01010000.wav"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "checks"));
}

TEST_F(CheckDirectoriesTest, WhatTheSearchCannotDeleteIsAFailure) {
  struct Case {
    const char* what;
    void (*make)(const ScratchDirectory&);
  };
  // Each setup leaves something that keeps the directory from becoming empty or its file from
  // being deleted. The hidden file is the subtle one: the search never reports it, so the failure
  // can only come from removing a directory that is not empty.
  const Case cases[] = {
      {"a read-only file",
       [](const ScratchDirectory& r) {
         writeBytes(r / "checks/check009/11201014.wav", {1});
         makeReadOnly(r / "checks/check009/11201014.wav");
       }},
      {"a subdirectory", [](const ScratchDirectory& r) { std::filesystem::create_directories(r / "checks/check009/x"); }},
      {"a file DOS does not show", [](const ScratchDirectory& r) { writeBytes(r / "checks/check009/.hidden", {1}); }},
      {"a write-protected directory",
       [](const ScratchDirectory& r) {
         writeBytes(r / "checks/check009/11201014.wav", {1});
         makeReadOnly(r / "checks/check009");
       }},
  };
  for (const Case& c : cases) {
    ScratchDirectory here;
    platform::DosFiles files(here.path());
    c.make(here);
    EXPECT_FALSE(removeCheckDirectory(files, 9)) << c.what;
    EXPECT_TRUE(std::filesystem::is_directory(here / "checks/check009")) << c.what;
  }
}

TEST_F(CheckDirectoriesTest, OrdinaryFilesBesideAReadOnlyOneAreDeletedUpToIt) {
  // The search runs in name order; what lies before the read-only file is gone when the failure is reported.
  writeBytes(root / "checks/check005/01010000.wav", {1});
  writeBytes(root / "checks/check005/02020000.wav", {1});
  // Only the later name is protected: 01010000 sorts before 02020000, so the first deletion
  // succeeds and the second stops the removal. A failed removal is therefore not undone.
  makeReadOnly(root / "checks/check005/02020000.wav");
  EXPECT_FALSE(removeCheckDirectory(dos, 5));
  EXPECT_FALSE(std::filesystem::exists(root / "checks/check005/01010000.wav"));
  EXPECT_TRUE(std::filesystem::exists(root / "checks/check005/02020000.wav"));
}

}  // namespace
}  // namespace storage
