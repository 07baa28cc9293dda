/*
 * Draws one status line over and over on a terminal. showProgress turns a fraction into text for
 * showProgressText, and both stay silent until a second after the last restartProgress. The drawn
 * text and its width stay in the ProgressLine, so that clearProgress can blank exactly what is
 * there.
 */
#include "scan/progress_line.hpp"

#include <unistd.h>

#include <algorithm>

namespace scan {

ProgressLine makeProgressLine(std::FILE* out) {
  ProgressLine line;
  line.out = out;
  line.enabled = out != nullptr && ::isatty(::fileno(out)) == 1;
  line.started = std::chrono::steady_clock::now();
  return line;
}

void restartProgress(ProgressLine& line) { line.started = std::chrono::steady_clock::now(); }

void showProgress(ProgressLine& line, const std::string& label, double fraction) {
  if (!line.enabled || std::chrono::steady_clock::now() - line.started < std::chrono::seconds(1)) return;
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
  showProgressText(line, label + " " + std::to_string(percent) + "%");
}

void showProgressText(ProgressLine& line, const std::string& status) {
  if (!line.enabled || std::chrono::steady_clock::now() - line.started < std::chrono::seconds(1)) return;
  const std::string text = "orvanne-scan: " + status;
  if (line.shown && text == line.text) return;
  // A shorter text must cover the longer one before it: after 30 characters, a text of 24 is
  // followed by 6 blanks.
  const std::size_t pad = line.width > text.size() ? line.width - text.size() : 0;
  std::fprintf(line.out, "\r%s%s", text.c_str(), std::string(pad, ' ').c_str());
  std::fflush(line.out);
  line.width = text.size();
  line.text = text;
  line.shown = true;
}

void clearProgress(ProgressLine& line) {
  if (!line.shown) return;
  std::fprintf(line.out, "\r%s\r", std::string(line.width, ' ').c_str());
  std::fflush(line.out);
  line.shown = false;
  line.width = 0;
  line.text.clear();
}

}  // namespace scan
