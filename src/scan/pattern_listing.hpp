#pragma once
// --list: the pattern files of a directory as the program's catalogue reads them, each with its remark,
// creation stamp and length, and whether comparison mode would accept it (with its count of rising samples),
// as a table, CSV, JSON or JSON Lines.

#include <cstdio>

#include "scan/scan_options.hpp"

namespace scan {

// Exit status 0 when the directory could be read (refused and unreadable patterns are listed as such), 2 when
// it cannot.
int listPatterns(const ScanOptions& options, std::FILE* out, std::FILE* err);

}  // namespace scan
