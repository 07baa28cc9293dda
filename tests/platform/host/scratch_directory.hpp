/*
 * Names a directory under the system's temporary path after the process id and the running test,
 * so it must be constructed while a test runs, for example as a fixture member.
 */
#pragma once
// A fresh directory per test for the files it writes, removed with everything in it afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace platform::testing {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // A parameterised test's name holds slashes, as in Areas/PictureFits, which would nest
    // directories and leave the outer ones behind on removal.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / ("orvanne-host-" + std::to_string(::getpid()) + "-" + name);
    // A killed run whose process id is reused may have left files here.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    // The overload taking an error code doesn't throw on a failed removal; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Only builds the path; the file itself is not created.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace platform::testing
