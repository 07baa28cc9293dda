#pragma once
// DOS path and file-name rules: "\" (or "/") separates components, "." and ".." are worked out as DOS does,
// names compare without regard to case, and a directory search matches 8.3 names against a pattern of eleven
// characters in which "?" stands for any character, as DOS keeps names in its directory entries.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A path of the program's split into the directories to pass through and the last name (empty when the path
// names the root itself). The root is the drive's root and the current directory at once, so "\patterns" and
// "patterns" are the same directory. Nothing when DOS could not find such a path: a drive letter (this machine
// has no other drive to offer), an empty component, or ".." above the root.
struct DosPathParts {
  std::vector<std::string> directories;
  std::string name;
};
std::optional<DosPathParts> splitDosPath(std::string_view path);

// The program's strings end at their NUL, as DOS reads an ASCIZ path.
std::string_view untilNul(std::string_view text);

bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// The name as a directory entry shows it (upper case, 8.3), or nothing when the host name is not one DOS can
// have: more than eight characters before the dot or three after it, a second dot, a leading dot, blanks or
// characters DOS does not allow in names.
std::optional<std::string> shortName(std::string_view hostName);

// The eleven characters of a name or a search pattern as a directory entry holds them: name and extension
// padded with blanks, "*" filling the rest of its part with "?".
using EntryName = std::array<char, 11>;
EntryName entryName(std::string_view name);
bool matchesPattern(const EntryName& pattern, const EntryName& name);

}  // namespace platform
