#pragma once
// One whole run of the program binary, headless on the virtual clock, as most end-to-end tests make it.
// ORVANNE_BINARY is the path of the program the build made for these tests.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/support/run_child.hpp"

namespace e2e {

// Runs the program in `directory` with "--headless --clock=virtual --start-time=`startTime`" and then
// `arguments`. The test fails when the program could not be started or had to be killed after `timeout`.
inline ChildRun runProgram(const std::filesystem::path& directory, const std::string& startTime,
                           const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) {
  ChildOptions options;
  options.arguments = {"--headless", "--clock=virtual", "--start-time=" + startTime};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.workingDirectory = directory;
  options.timeout = timeout;
  ChildRun result = runChild(ORVANNE_BINARY, options);
  EXPECT_TRUE(result.started) << result.err;
  EXPECT_FALSE(result.timedOut) << result.out << result.err;
  return result;
}

}  // namespace e2e
