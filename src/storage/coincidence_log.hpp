#pragma once
// listing.lst, appended entry by entry: each entry opens the file, moves to its end, writes and closes it, so
// the file on disk is whole after every entry. Each operation stamps `LogRowTail` with the clock first and
// returns false when a DOS step fails or a write falls short; what was written before stays in the file.

#include <cstdint>
#include <span>

#include "platform/bios/bios.hpp"
#include "platform/dos/dos_files.hpp"
#include "storage/file_names.hpp"
#include "storage/log_layout.hpp"
#include "storage/pattern_catalogue.hpp"

namespace storage {

// The Start entry: a blank line, the table's head, the Start row with source, time and date, and one row per
// compared pattern with its remark. Creates the file when it cannot be opened.
bool writeLogStart(platform::DosFiles& dos, const platform::Bios& bios, LogRowTail& rowTail, uint8_t signalSource,
                   std::span<const uint8_t> comparedPatterns, const PatternCatalogue& catalogue);

// One Coincidence row. The Check file cell names the file just saved (the tail of `checkFile`, which the
// coincidence handling has filled) when check files are on, and reads "Absent" otherwise. The file must exist:
// only the Start entry creates it.
bool writeLogCoincidence(platform::DosFiles& dos, const platform::Bios& bios, LogRowTail& rowTail,
                         uint8_t signalSource, bool checkFiles, uint8_t patternNumber,
                         const PatternCatalogue& catalogue, const CheckFilePath& checkFile);

// The Finish row and the bottom border.
bool writeLogFinish(platform::DosFiles& dos, const platform::Bios& bios, LogRowTail& rowTail);

}  // namespace storage
