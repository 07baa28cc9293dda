#pragma once
// The progress line of a long scan on standard error, when that is a terminal: rewritten in place with "\r",
// shown only once a recording has taken more than a second, and wiped before anything else is printed.

#include <chrono>
#include <cstdio>
#include <string>

namespace scan {

struct ProgressLine {
  std::FILE* out = nullptr;
  bool enabled = false;  // a terminal
  std::chrono::steady_clock::time_point started{};
  bool shown = false;
  std::size_t width = 0;
  std::string text;  // as last shown
};

ProgressLine makeProgressLine(std::FILE* out);
// A new recording: its line appears once it has taken a second.
void restartProgress(ProgressLine& line);
void showProgress(ProgressLine& line, const std::string& label, double fraction);
void showProgressText(ProgressLine& line, const std::string& status);
void clearProgress(ProgressLine& line);

}  // namespace scan
