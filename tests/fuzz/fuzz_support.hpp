#pragma once
// What every fuzz target shares: a broken promise of the code under test ends the run like a crash, so that
// libFuzzer keeps the input that broke it, and a reader that takes the input apart byte by byte.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

namespace fuzzing {

[[noreturn]] inline void fail(const char* promise, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, promise);
  std::abort();
}

// The input, taken from the front: control bytes first, then whatever is left.
struct InputReader {
  std::span<const uint8_t> rest;

  // 0 once the input is used up, so that every input, however short, means something.
  uint8_t takeByte() {
    if (rest.empty()) return 0;
    const uint8_t byte = rest.front();
    rest = rest.subspan(1);
    return byte;
  }
  std::span<const uint8_t> takeRest() {
    const std::span<const uint8_t> all = rest;
    rest = {};
    return all;
  }
};

// A fresh host directory for the whole run of a target, removed when the process ends normally. Inputs are
// written into it one after another, so nothing of one input may survive into the next.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const char* purpose) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("orvanne-fuzz-") + purpose + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace fuzzing

#define FUZZ_CHECK(promise) ((promise) ? static_cast<void>(0) : ::fuzzing::fail(#promise, __FILE__, __LINE__))
