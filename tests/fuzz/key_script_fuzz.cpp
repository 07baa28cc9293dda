// The key script: any text. A script either parses into events in time order, each complete and on the
// screen, or fails with one line of explanation per bad line (at most 20, then a count) and no events.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "platform/host/decimal_seconds.hpp"
#include "platform/host/key_script.hpp"

namespace {

constexpr std::string_view scriptName = "fuzz.keys";

size_t countLines(std::string_view text) {
  size_t lines = text.empty() ? 0 : 1;
  for (size_t i = 0; i + 1 < text.size(); ++i) lines += text[i] == '\n' ? 1 : 0;
  return lines;
}

void checkEvent(const platform::ScriptEvent& event, size_t lines) {
  FUZZ_CHECK(event.time >= 0 && event.time <= platform::longestTypedTime);
  FUZZ_CHECK(event.line >= 1 && event.line <= lines);
  switch (event.kind) {
    case platform::ScriptEventKind::key: FUZZ_CHECK(event.keys.size() == 1); break;
    case platform::ScriptEventKind::text: FUZZ_CHECK(!event.keys.empty()); break;
    case platform::ScriptEventKind::click:
    case platform::ScriptEventKind::move:
      FUZZ_CHECK(event.keys.empty());
      FUZZ_CHECK(event.x < platform::screenWidthPixels && event.y < platform::screenHeightPixels);
      break;
    case platform::ScriptEventKind::quit: FUZZ_CHECK(event.keys.empty()); break;
  }
  for (const platform::PcKey key : event.keys) {
    // A key without a scan code is a character typed with Alt and the keypad: the upper half of CP866 only.
    if (key.scanCode == 0) FUZZ_CHECK(key.character >= 0x80);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::KeyScriptResult result = platform::parseKeyScript(text, scriptName);
  const size_t lines = countLines(text);

  if (!result.ok) {
    FUZZ_CHECK(result.script.events.empty());
    FUZZ_CHECK(!result.error.empty() && result.error.back() != '\n');
    size_t errorLines = 0;
    std::string_view rest = result.error;
    while (!rest.empty()) {
      ++errorLines;
      FUZZ_CHECK(rest.substr(0, scriptName.size() + 1) == std::string(scriptName) + ":");
      const size_t end = rest.find('\n');
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    FUZZ_CHECK(errorLines <= 21);
    return 0;
  }

  FUZZ_CHECK(result.error.empty());
  const platform::ScriptEvent* previous = nullptr;
  for (const platform::ScriptEvent& event : result.script.events) {
    checkEvent(event, lines);
    if (previous != nullptr) {
      FUZZ_CHECK(previous->time <= event.time);
      // Events of the same time keep the order they were written in.
      if (previous->time == event.time) FUZZ_CHECK(previous->line < event.line);
    }
    previous = &event;
  }
  return 0;
}
