/*
 * Checks the pure name rules, without touching the host's files. splitDosPath turns a DOS path
 * into its directories and a last name, or gives nothing for a path it refuses; shortName gives
 * the DOS form of a host name, if it has one; and matchesPattern compares two names that entryName
 * has first brought into the same form. Each test runs a table of cases and prints the input of a
 * failing one.
 */
#include "platform/dos/dos_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

TEST(DosNames, PathsSplitOnEitherSeparatorWithDotsWorkedOutAndNoWayOutOfTheDrive) {
  struct Case {
    std::string_view path;
    bool found;
    std::vector<std::string> directories;
    std::string name;
  };
  // Dots are worked out from left to right: "checks\check007\..\check008" drops check007 again,
  // while "a\..\..\outside" is back at the root after the first ".." and is refused at the second.
  // Letter case is kept as given, and wildcards pass through as an ordinary last name.
  const Case cases[] = {
      {"patterns\\patt001.wav", true, {"patterns"}, "patt001.wav"},
      {"checks\\check007\\11201012.wav", true, {"checks", "check007"}, "11201012.wav"},
      {"checks/check007/*.*", true, {"checks", "check007"}, "*.*"},
      {"listing.lst", true, {}, "listing.lst"},
      {"\\patterns", true, {}, "patterns"},             // the drive's root is the current directory
      {".\\patterns\\.\\x", true, {"patterns"}, "x"},
      {"checks\\check007\\..\\check008", true, {"checks"}, "check008"},
      {"a\\..", true, {}, ""},                          // the root itself
      {"", true, {}, ""},
      {std::string_view("patterns\0junk", 13), true, {}, "patterns"},  // an ASCIZ string ends at its NUL
      {"C:\\patterns", false, {}, ""},
      {"c:listing.lst", false, {}, ""},
      {"..\\outside", false, {}, ""},
      {"a\\..\\..\\outside", false, {}, ""},
      {"patterns\\\\x", false, {}, ""},
      {"patterns\\", false, {}, ""},
      {"\\\\server\\share", false, {}, ""},
  };
  for (const Case& c : cases) {
    const std::optional<DosPathParts> parts = splitDosPath(c.path);
    ASSERT_EQ(parts.has_value(), c.found) << c.path;
    // A refused path has no parts to compare; dereferencing the empty optional would be undefined.
    if (!parts) continue;
    EXPECT_EQ(parts->directories, c.directories) << c.path;
    EXPECT_EQ(parts->name, c.name) << c.path;
  }
}

TEST(DosNames, OnlyHostNamesThatFitEightDotThreeHaveADosName) {
  struct Case {
    std::string_view host;
    std::optional<std::string> dos;
  };
  // The limits are eight characters before the dot and three after: "longername" has ten and
  // "wave" four, so neither gets a name. Such names are refused rather than shortened.
  const Case cases[] = {
      {"patt001.wav", "PATT001.WAV"},
      {"11201012.WAV", "11201012.WAV"},
      {"README", "README"},
      {"a.b", "A.B"},
      {"x~1_$(!).{}", "X~1_$(!).{}"},  // signs DOS allows
      {"longername.wav", std::nullopt},
      {"name.wave", std::nullopt},
      {".hidden", std::nullopt},
      {"two.dots.x", std::nullopt},
      {"trailing.", std::nullopt},
      {"with space", std::nullopt},
      {"plus+.txt", std::nullopt},
      {"a[1].txt", std::nullopt},
      {"\x8F\xA0.txt", "\x8F\xA0.TXT"},  // national letters stay as they are
  };
  for (const Case& c : cases) EXPECT_EQ(shortName(c.host), c.dos) << c.host;
}

TEST(DosNames, PatternsMatchAsDirectoryEntriesDo) {
  struct Case {
    std::string_view pattern;
    std::string_view name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "PATT001.WAV", true},  {"*.*", "README", true},      {"*.WAV", "patt001.wav", true},
      {"*.WAV", "PATT001.BAK", false}, {"PATT???.WAV", "PATT012.WAV", true}, {"PATT???.WAV", "PAT12.WAV", false},
      {"PATT?.WAV", "PATT.WAV", true},  // "?" also stands for the blank filling a short name
      {"*", "README", true},         {"*", "README.TXT", false},   // no extension in the pattern: none in the name
      {"P*X.WAV", "PATT001.WAV", true},  // everything after "*" in a part is ignored
      {"patt001.wav", "PATT001.WAV", true}, {"patt001.wav", "PATT002.WAV", false},
      {"VERYLONGNAME.WAV", "VERYLONG.WAV", true},  // parts are cut to 8 and 3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesPattern(entryName(c.pattern), entryName(c.name)), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace platform
