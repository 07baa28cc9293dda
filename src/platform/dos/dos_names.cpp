/*
 * Works on names and paths purely as text, without looking at the host's directories. splitDosPath
 * reduces a path to plain components, shortName decides whether a host name can be shown in 8.3
 * form, and entryName lays names and patterns out in the same eleven places, which lets
 * matchesPattern compare them one character at a time. Letter case is folded for ASCII only,
 * whatever the locale.
 */
#include "platform/dos/dos_names.hpp"

namespace platform {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The characters DOS refuses in a file name; bytes from 0x80 up (national letters) are allowed.
bool isNameCharacter(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would be refused by the comparison
  // with 0x20.
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte == 0x7F) return false;
  for (const char refused : std::string_view("\"*+,./:;<=>?[\\]|")) {
    if (c == refused) return false;
  }
  return true;
}

// One part of an entry name (8 or 3 characters), "*" turning the rest of the part into "?".
void fillPart(std::string_view text, char* out, size_t width) {
  size_t at = 0;
  for (const char c : text) {
    // Surplus characters are dropped without an error: "PATTERNS1" fills eight places as
    // "PATTERNS".
    if (at == width) break;
    if (c == '*') {
      while (at < width) out[at++] = '?';
      break;
    }
    out[at++] = upper(c);
  }
  while (at < width) out[at++] = ' ';
}

}  // namespace

std::string_view untilNul(std::string_view text) {
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

std::optional<DosPathParts> splitDosPath(std::string_view path) {
  path = untilNul(path);
  if (path.size() >= 2 && path[1] == ':') return std::nullopt;
  // Only one leading separator goes; a second leaves an empty component, which is refused below.
  if (!path.empty() && isSeparator(path.front())) path.remove_prefix(1);

  std::vector<std::string> components;
  if (!path.empty()) {
    size_t start = 0;
    for (;;) {
      size_t end = start;
      while (end < path.size() && !isSeparator(path[end])) ++end;
      const std::string_view component = path.substr(start, end - start);
      // A trailing separator ends here too: "patterns\" has an empty last component.
      if (component.empty()) return std::nullopt;
      if (component == "..") {
        // ".." cancels the component before it by text alone, so "a\..\b" gives "b" whether or not
        // "a" exists.
        if (components.empty()) return std::nullopt;
        components.pop_back();
      } else if (component != ".") {
        components.emplace_back(component);
      }
      if (end == path.size()) break;
      start = end + 1;
    }
  }

  DosPathParts parts;
  if (!components.empty()) {
    parts.name = std::move(components.back());
    components.pop_back();
  }
  parts.directories = std::move(components);
  return parts;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::optional<std::string> shortName(std::string_view hostName) {
  // The split is at the first dot, so in "A.B.C" the extension is "B.C", short enough but refused
  // for its dot.
  const size_t dot = hostName.find('.');
  const std::string_view base = hostName.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : hostName.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return std::nullopt;
  if (dot != std::string_view::npos && extension.empty()) return std::nullopt;
  std::string name;
  for (const char c : base) {
    if (!isNameCharacter(c)) return std::nullopt;
    name += upper(c);
  }
  if (!extension.empty()) {
    name += '.';
    for (const char c : extension) {
      if (!isNameCharacter(c)) return std::nullopt;
      name += upper(c);
    }
  }
  return name;
}

EntryName entryName(std::string_view name) {
  EntryName entry;
  // "*.*" becomes eleven "?", while "*" alone leaves the extension blank and matches only names
  // without one.
  const size_t dot = name.find('.');
  fillPart(name.substr(0, dot), entry.data(), 8);
  fillPart(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1), entry.data() + 8, 3);
  return entry;
}

bool matchesPattern(const EntryName& pattern, const EntryName& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    // "?" also accepts the padding blank: "PATT?.WAV" matches "PATT.WAV".
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace platform
