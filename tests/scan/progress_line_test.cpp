/*
 * Drives a progress line into a temporary file and compares the exact bytes written, from silence
 * in the first second to the final wipe.
 */
#include "scan/progress_line.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace scan {
namespace {

std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(ProgressLine, RewritesOneLineAndWipesIt) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ProgressLine line = makeProgressLine(file);
  EXPECT_FALSE(line.enabled) << "a file is no terminal";
  line.enabled = true;
  showProgress(line, "[1/2] a.wav", 0.5);
  EXPECT_EQ(contents(file), "") << "nothing in the first second";
  // Moves the start back two seconds, so the test need not wait.
  line.started -= std::chrono::seconds(2);
  std::fseek(file, 0, SEEK_END);
  showProgress(line, "[1/2] a.wav", 0.5);
  showProgress(line, "[1/2] a.wav", 1.0);
  clearProgress(line);
  const std::string first = "orvanne-scan: [1/2] a.wav 50%";
  EXPECT_EQ(contents(file), "\r" + first + "\rorvanne-scan: [1/2] a.wav 100%\r" + std::string(first.size() + 1, ' ') +
                                "\r");
  std::fclose(file);
}

}  // namespace
}  // namespace scan
