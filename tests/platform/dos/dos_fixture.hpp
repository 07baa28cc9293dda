/*
 * Gives each test its own temporary directory, made in SetUp and deleted in TearDown, with root as
 * the base for all the helpers. Helper paths are host paths relative to root, with forward slashes
 * and the host's own letter case, unlike the DOS paths tests hand to DosFiles.
 */
#pragma once
// A fresh host directory per test as the run's current directory, with helpers to lay out and inspect files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.hpp"

namespace platform::testing {

struct DosDirectoryFixture : ::testing::Test {
  std::filesystem::path root;

  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "orvanne-dos-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and root can
    // be set only afterwards.
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    root = name;
  }
  void TearDown() override {
    // Write permission back everywhere, or an unprivileged run could not clean up.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ignored)) {
      // chmod follows symbolic links, so links are skipped to keep from changing a target outside
      // the directory.
      if (!entry.is_symlink()) ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    std::filesystem::remove_all(root, ignored);
  }

  void hostFile(const std::string& path, const std::string& content = "") {
    std::filesystem::create_directories((root / path).parent_path());
    std::ofstream(root / path, std::ios::binary) << content;
  }
  void hostDirectory(const std::string& path) { std::filesystem::create_directories(root / path); }
  // Mode 0555 drops only the write bits, so a directory can still be listed and entered.
  void readOnly(const std::string& path) { ::chmod((root / path).c_str(), 0555); }
  std::string hostContent(const std::string& path) const {
    std::ifstream in(root / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool hostExists(const std::string& path) const {
    // symlink_status does not follow links, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(root / path));
  }
  std::vector<std::string> hostNames(const std::string& directory = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root / directory)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

inline std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace platform::testing
