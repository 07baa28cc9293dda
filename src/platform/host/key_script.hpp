#pragma once
// Scripted input for runs without a person at the keyboard. One event a line, "SECONDS EVENT [ARGS]",
// delivered when machine time reaches SECONDS (decimal, from the start of the run):
//
//   key NAME      a named key (Enter, Esc, Backspace, Tab, Space, F1..F10, Up, Down, Left, Right, PgUp, PgDn,
//                 Home, End; any case) or one character ("a", "A", ">", "#", "ж")
//   text STRING   each character of STRING typed in turn; STRING is the rest of the line after the one blank
//                 that follows "text", taken as it stands (inner and trailing blanks, "#" included)
//   click X Y     a left press and release at pixel (X, Y) of the 640x480 screen
//   move X Y      the pointer moves to (X, Y)
//   quit          as closing the window
//
// "#" at the start of a line, or as a word of its own after a complete event, begins a comment; blank lines
// are ignored. Text is UTF-8: ASCII characters arrive with their US-keyboard scan codes, other characters
// that CP866 has arrive as their CP866 byte with scan code 0, as Alt and the numeric keypad give them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/pc_keys.hpp"
#include "platform/machine/machine_time.hpp"

namespace platform {

constexpr uint16_t screenWidthPixels = 640;
constexpr uint16_t screenHeightPixels = 480;

enum class ScriptEventKind : uint8_t { key, text, click, move, quit };

struct ScriptEvent {
  Nanoseconds time = 0;
  ScriptEventKind kind = ScriptEventKind::key;
  std::vector<PcKey> keys;  // key: the one key; text: one per character, in order
  uint16_t x = 0;           // click, move
  uint16_t y = 0;
  uint32_t line = 0;        // where the event stands in the script
};

struct KeyScript {
  std::vector<ScriptEvent> events;  // ordered by time; events of the same time in the order written
};

struct KeyScriptResult {
  bool ok = false;
  KeyScript script;
  std::string error;  // one "FILE:LINE: what" line per bad line
};

// `fileName` only names the script in the error lines.
KeyScriptResult parseKeyScript(std::string_view text, std::string_view fileName);

// Reads and parses a script file; a file that cannot be read is an error naming it.
KeyScriptResult loadKeyScript(const std::string& path);

}  // namespace platform
