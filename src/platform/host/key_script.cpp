/*
 * Reads a script of timed input events, one a line, into a list ordered by time. loadKeyScript
 * fetches the file's bytes and parseKeyScript cuts them into lines, passing each that is neither
 * blank nor a comment to parseEvent, which fills one event or returns an error text. Errors are
 * gathered over the whole script, so one run shows many of them, but a single bad line means that
 * no events are returned.
 */
#include "platform/host/key_script.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/host/cp866.hpp"
#include "platform/host/decimal_seconds.hpp"
#include "platform/host/regular_file.hpp"

namespace platform {

namespace {

// Bad lines beyond this number are still counted, and the message ends with how many were left
// out.
constexpr size_t mostReportedErrors = 20;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}

// Takes the next word off the front of `rest`.
std::string_view nextWord(std::string_view& rest) {
  // On return `rest` begins at the blank after the word, not past it, which the text event relies
  // on. An empty word means that the line has run out.
  rest = skipBlanks(rest);
  size_t i = 0;
  while (i < rest.size() && !isBlank(rest[i])) ++i;
  const std::string_view word = rest.substr(0, i);
  rest = rest.substr(i);
  return word;
}

// Nothing but blanks or a comment may follow a complete event.
bool onlyCommentLeft(std::string_view rest) {
  rest = skipBlanks(rest);
  // The "#" needs a blank before it, since nextWord stops only at blanks: "quit # done" is
  // accepted, but "quit#" is read as an unknown event name.
  return rest.empty() || rest.front() == '#';
}

// The key that delivers one character: ASCII from the US layout, the rest of CP866 as Alt+numpad gives it.
// Characters whose CP866 byte is a control code (the VGA's symbols) have no key that types them.
std::optional<PcKey> keyForCharacter(char32_t c) {
  if (c < 0x80) return pcKeyForAscii(c);
  const std::optional<uint8_t> byte = unicodeToCp866(c);
  // From 0x80 up the byte itself goes into the key: the Cyrillic capital A, U+0410, is 0x80 in
  // CP866 and becomes PcKey{0, 0x80}.
  if (!byte || *byte < 0x80) return std::nullopt;
  return PcKey{0, *byte};
}

std::string describeCharacter(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string text = code;
  // Control characters are given by code alone, as printing them could upset the terminal or split
  // the message.
  if (c >= 0x20 && c != 0x7F) {
    text += " \"";
    appendUtf8(text, c);
    text += '"';
  }
  return text;
}

std::optional<uint16_t> parseCoordinate(std::string_view word, uint16_t limit) {
  // Five digits reach 99999 at most, so the sum below cannot overflow. `limit` itself is out of
  // range: with 640, 639 is taken and 640 refused.
  if (word.empty() || word.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value >= limit) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// Parses one line that is neither blank nor a comment; returns an error text or an empty string.
std::string parseEvent(std::string_view line, ScriptEvent& event) {
  // An error may leave `event` partly filled; parseKeyScript drops it in that case.
  std::string_view rest = line;
  const std::string_view timeWord = nextWord(rest);
  const std::optional<Nanoseconds> time = parseDecimalSeconds(timeWord);
  if (!time) {
    return "bad time \"" + std::string(timeWord) + "\": seconds since the start, such as 2 or 0.25";
  }
  event.time = *time;

  const std::string_view name = nextWord(rest);
  if (name.empty()) return "an event must follow the time: key, text, click, move or quit";

  if (name == "text") {
    // Exactly one blank separates the word from the string, so leading blanks can be typed too.
    if (rest.empty() || rest.size() == 1) return "text needs a string to type";
    // Drops the one separating blank and types the rest of the line as it is, trailing blanks and
    // "#" included, so a text event cannot carry a comment. With two blanks after the word, the
    // second is typed.
    const std::optional<std::u32string> characters = decodeUtf8(rest.substr(1));
    if (!characters) return "the text is not valid UTF-8";
    event.kind = ScriptEventKind::text;
    for (const char32_t c : *characters) {
      const std::optional<PcKey> key = keyForCharacter(c);
      if (!key) return "character " + describeCharacter(c) + " cannot be typed: CP866 has no such character";
      // The whole string is one event with one time, its keys in typing order.
      event.keys.push_back(*key);
    }
    return {};
  }

  if (name == "key") {
    const std::string_view keyName = nextWord(rest);
    if (keyName.empty()) return "key needs a key name, such as Enter, F1 or a";
    // Key names are tried first; only a word that is none of them is taken as a character.
    std::optional<PcKey> key = pcKeyForName(keyName);
    if (!key) {
      const std::optional<std::u32string> characters = decodeUtf8(keyName);
      // Counted after decoding, because a single Cyrillic letter takes two bytes in UTF-8.
      if (characters && characters->size() == 1) {
        key = keyForCharacter(characters->front());
        if (!key) {
          return "character " + describeCharacter(characters->front()) +
                 " cannot be typed: CP866 has no such character";
        }
      }
    }
    if (!key) return "unknown key \"" + std::string(keyName) + "\"";
    if (!onlyCommentLeft(rest)) return "unexpected text after the key name";
    event.kind = ScriptEventKind::key;
    event.keys.push_back(*key);
    return {};
  }

  if (name == "click" || name == "move") {
    const std::string_view xWord = nextWord(rest);
    const std::string_view yWord = nextWord(rest);
    const std::optional<uint16_t> x = parseCoordinate(xWord, screenWidthPixels);
    const std::optional<uint16_t> y = parseCoordinate(yWord, screenHeightPixels);
    // A missing coordinate arrives as an empty word, which parseCoordinate refuses, so it gets
    // this message too.
    if (!x || !y) return std::string(name) + " needs X Y, a pixel of the screen: X 0..639, Y 0..479";
    if (!onlyCommentLeft(rest)) return "unexpected text after the coordinates";
    event.kind = name == "click" ? ScriptEventKind::click : ScriptEventKind::move;
    event.x = *x;
    event.y = *y;
    return {};
  }

  if (name == "quit") {
    if (!onlyCommentLeft(rest)) return "quit takes nothing after it";
    event.kind = ScriptEventKind::quit;
    return {};
  }

  return "unknown event \"" + std::string(name) + "\": key, text, click, move or quit";
}

}  // namespace

KeyScriptResult parseKeyScript(std::string_view text, std::string_view fileName) {
  KeyScriptResult result;
  // Drops a UTF-8 byte order mark, which would otherwise stick to the first line and spoil its
  // time or its "#".
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  size_t errors = 0;
  uint32_t lineNumber = 0;
  while (!text.empty()) {
    // Counted before blank lines and comments are skipped, so the numbers match those of a text
    // editor.
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Lines may end in CR LF. A CR left in place would be typed by a text event and would become
    // part of the last word of the others.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string_view content = skipBlanks(line);
    if (content.empty() || content.front() == '#') continue;

    ScriptEvent event;
    event.line = lineNumber;
    const std::string problem = parseEvent(content, event);
    if (problem.empty()) {
      result.script.events.push_back(std::move(event));
      continue;
    }
    ++errors;
    // With 23 bad lines, the first 20 are described and the line added after the loop says "3 more
    // bad lines".
    if (errors <= mostReportedErrors) {
      result.error += std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + problem + "\n";
    }
  }
  if (errors > mostReportedErrors) {
    result.error += std::string(fileName) + ": " + std::to_string(errors - mostReportedErrors) +
                    " more bad lines\n";
  }
  if (errors != 0) {
    // There is a line break to remove, since each piece added to the error ends in one.
    result.error.pop_back();  // the caller ends the message
    result.script.events.clear();
    return result;
  }
  // Lines need not be in order of time. The sort must be stable so that events with equal times
  // keep their order in the file, such as a click and the key that follows it.
  std::stable_sort(result.script.events.begin(), result.script.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  result.ok = true;
  return result;
}

KeyScriptResult loadKeyScript(const std::string& path) {
  KeyScriptResult failed;
  // Tested before opening, because opening or reading something like a named pipe could wait
  // without end.
  if (const std::optional<std::string> kind = notAPlainFile(path)) {
    failed.error = "cannot read the key script " + path + ": it is " + *kind +
                   ", not a file (the script is read whole before the run starts)";
    return failed;
  }
  // Binary mode hands over the bytes unchanged; parseKeyScript deals with the line ends itself.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    failed.error = "cannot read the key script " + path + ": " + std::strerror(errno);
    return failed;
  }
  std::string contents;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) contents.append(chunk, got);
  const bool readFailed = std::ferror(file) != 0;
  // Saved before fclose, which may set errno anew and after which `file` can no longer be asked.
  const int readErrno = errno;
  std::fclose(file);
  if (readFailed) {
    failed.error = "cannot read the key script " + path + ": " + std::strerror(readErrno);
    return failed;
  }
  return parseKeyScript(contents, path);
}

}  // namespace platform
