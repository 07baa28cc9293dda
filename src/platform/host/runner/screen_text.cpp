#include "platform/host/runner/screen_text.hpp"

#include <array>
#include <vector>

#include "platform/host/cp866.hpp"
#include "platform/video/text_screen.hpp"

namespace platform {

std::string textScreenForTerminal(const ConventionalMemory& memory) {
  const std::array<std::string, textRows> cells = readTextScreen(memory);
  std::vector<std::string> rows;
  rows.reserve(textRows);
  for (const std::string& row : cells) {
    // An empty cell (byte 0) shows as a blank, so it is trimmed like one.
    std::string text = cp866ToUtf8(row);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(std::move(text));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string screen;
  for (const std::string& row : rows) screen += row + '\n';
  return screen;
}

}  // namespace platform
