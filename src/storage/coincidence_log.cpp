/*
 * Appends one entry to the log for the start of a comparison, a coincidence or the finish. Each
 * operation opens the file at its end, stamps the shared row tail with the clock, writes fixed
 * table pieces around the variable cells and closes the file. Where no log exists yet, Start has
 * to come first, since the other two return false when the file cannot be opened.
 */
#include "storage/coincidence_log.hpp"

#include <initializer_list>
#include <optional>

#include "storage/clock_stamps.hpp"
#include "storage/dos_io.hpp"

namespace storage {

namespace {

// Opens the log at its end; only the Start entry may create it.
std::optional<uint16_t> openLogAtEnd(platform::DosFiles& dos, bool mayCreate) {
  std::optional<uint16_t> handle = openExisting(dos, logFileName, platform::dos_access::write);
  if (!handle && mayCreate) handle = createForWriting(dos, logFileName);
  // DOS opens a file with its pointer at byte 0, so without this move an entry would overwrite the
  // oldest lines.
  if (handle) static_cast<void>(dos.movePointer(*handle, platform::dos_origin::end, 0));
  return handle;
}

// Writes the pieces of one entry in order and closes the file; the first failing step ends the entry.
bool writeEntry(platform::DosFiles& dos, uint16_t handle, std::initializer_list<std::span<const uint8_t>> pieces) {
  // Success leaves the handle open so that the caller can add more pieces; after a failure it is
  // already closed, so callers return without closing it again.
  for (std::span<const uint8_t> piece : pieces) {
    if (!writeAll(dos, handle, piece)) {
      abandonHandle(dos, handle);
      return false;
    }
  }
  return true;
}

}  // namespace

bool writeLogStart(platform::DosFiles& dos, const platform::Bios& bios, LogRowTail& rowTail, uint8_t signalSource,
                   std::span<const uint8_t> comparedPatterns, const PatternCatalogue& catalogue) {
  const std::optional<uint16_t> handle = openLogAtEnd(dos, true);
  if (!handle) return false;
  stampTimeDate(bios, timeDateStamp(rowTail));
  // The head piece ends with the first 12 bytes of the Start row; the 7-byte label and the 78-byte
  // tail complete its 97.
  if (!writeEntry(dos, *handle, {logStartHead, sourceLabel(signalSource), rowTail.text})) return false;
  for (uint8_t patternNumber : comparedPatterns) {
    const auto remark = remarkCell(patternSlot(catalogue, patternNumber).remarkText);
    if (!writeEntry(dos, *handle, {patternRowStart, remark, patternRowEnd})) return false;
  }
  return closeHandle(dos, *handle);
}

bool writeLogCoincidence(platform::DosFiles& dos, const platform::Bios& bios, LogRowTail& rowTail,
                         uint8_t signalSource, bool checkFiles, uint8_t patternNumber,
                         const PatternCatalogue& catalogue, const CheckFilePath& checkFile) {
  const std::optional<uint16_t> handle = openLogAtEnd(dos, false);
  if (!handle) return false;
  stampTimeDate(bios, timeDateStamp(rowTail));
  const auto remark = remarkCell(patternSlot(catalogue, patternNumber).remarkText);
  // No bar follows the remark yet: these 14 + 7 + 22 + 32 bytes and the 24-byte cell below make
  // 99, a line end and 97 characters.
  if (!writeEntry(dos, *handle, {coincidenceRowStart, sourceLabel(signalSource), timeDateStamp(rowTail), remark}))
    return false;
  const bool cellWritten = checkFiles ? writeEntry(dos, *handle, {bar, checkFileCell(checkFile), bar})
                                      : writeEntry(dos, *handle, {absentCheckFileCell});
  return cellWritten && closeHandle(dos, *handle);
}

bool writeLogFinish(platform::DosFiles& dos, const platform::Bios& bios, LogRowTail& rowTail) {
  const std::optional<uint16_t> handle = openLogAtEnd(dos, false);
  if (!handle) return false;
  stampTimeDate(bios, timeDateStamp(rowTail));
  if (!writeEntry(dos, *handle, {finishRowStart, timeDateStamp(rowTail), finishRowEnd})) return false;
  return closeHandle(dos, *handle);
}

}  // namespace storage
