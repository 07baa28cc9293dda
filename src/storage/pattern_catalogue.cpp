/*
 * Keeps the remarks, creation texts and two bit sets of the pattern slots in step with the pattern
 * files. A load resets the slot, checks the file's length, then takes the fields and sets the
 * bits; saving a remark writes the file and ends in such a load. Number 0 is treated in two ways:
 * slot access falls on the first entry, while the bit operations ignore it.
 */
#include "storage/pattern_catalogue.hpp"

#include <algorithm>
#include <bit>

#include "storage/dos_io.hpp"
#include "storage/file_names.hpp"
#include "storage/text_bytes.hpp"

namespace storage {

namespace {

bool isPatternNumber(uint8_t n) { return n >= 1; }  // 1..255: every nonzero 8-bit value

// Slot n is entry n-1. Every 8-bit number lands inside the tables: 0, which names no pattern, falls on entry 0
// rather than before the table.
size_t slotIndex(uint8_t n) { return static_cast<uint8_t>(n - 1) % patternCount; }

}  // namespace

PatternCatalogue makePatternCatalogue(bool hasMmx) {
  PatternCatalogue catalogue;
  catalogue.markLimit = markLimitFor(hasMmx);
  // The counter is 16 bits wide because an 8-bit one would wrap from 255 to 0 and the loop would
  // never end.
  for (uint16_t n = 1; n <= patternCount; ++n) {
    catalogue.slots[n - 1] = defaultRemark(static_cast<uint8_t>(n));
    catalogue.createdTexts[n - 1].fill(' ');
  }
  return catalogue;
}

PatternSlot& patternSlot(PatternCatalogue& catalogue, uint8_t patternNumber) {
  return catalogue.slots[slotIndex(patternNumber)];
}

const PatternSlot& patternSlot(const PatternCatalogue& catalogue, uint8_t patternNumber) {
  return catalogue.slots[slotIndex(patternNumber)];
}

CreatedText& createdText(PatternCatalogue& catalogue, uint8_t patternNumber) {
  return catalogue.createdTexts[slotIndex(patternNumber)];
}

const CreatedText& createdText(const PatternCatalogue& catalogue, uint8_t patternNumber) {
  return catalogue.createdTexts[slotIndex(patternNumber)];
}

PatternSlot defaultRemark(uint8_t patternNumber) {
  PatternSlot slot;
  constexpr auto prefix = textBytes("Pattern-");
  std::copy(prefix.begin(), prefix.end(), slot.remarkText.begin());
  putThreeDigits(std::span<uint8_t, 3>(slot.remarkText.data() + prefix.size(), 3), patternNumber);
  slot.remarkLength = static_cast<uint8_t>(prefix.size() + 3);
  return slot;
}

void setBit(PatternBits& bits, uint8_t n) {
  if (!isPatternNumber(n)) return;
  // Pattern 33, for example, is bit 0 of word 1, and pattern 32 is bit 31 of word 0.
  bits.words[(n - 1) / 32] |= 1u << ((n - 1) % 32);
}

void clearBit(PatternBits& bits, uint8_t n) {
  if (!isPatternNumber(n)) return;
  bits.words[(n - 1) / 32] &= ~(1u << ((n - 1) % 32));
}

bool testBit(const PatternBits& bits, uint8_t n) {
  // The number is tested first, since for 0 the shift count would be negative.
  return isPatternNumber(n) && (bits.words[(n - 1) / 32] >> ((n - 1) % 32) & 1u) != 0;
}

uint16_t countBits(const PatternBits& bits) {
  uint16_t count = 0;
  for (uint32_t word : bits.words) count = static_cast<uint16_t>(count + std::popcount(word));
  return count;
}

void takeSlotFields(PatternCatalogue& catalogue, uint8_t patternNumber, std::span<const uint8_t, 80> fileTail) {
  // fileTail starts at the creation field (file offset 37084); the remark area starts 28 bytes later.
  constexpr size_t remarkAt = remarkAreaOffset - creationStampOffset;
  CreatedText& created = createdText(catalogue, patternNumber);
  std::copy_n(fileTail.begin(), created.size(), created.begin());
  PatternSlot& slot = patternSlot(catalogue, patternNumber);
  std::copy_n(fileTail.begin() + remarkAt, remarkCapacity, slot.remarkText.begin());
  // The length is the last of the 80 bytes, behind the remark text; a stored 200 becomes 32.
  slot.remarkLength = std::min<uint8_t>(fileTail[fileTail.size() - 1], remarkCapacity);
}

bool loadPatternSlot(platform::DosFiles& dos, PatternCatalogue& catalogue, uint8_t patternNumber) {
  const std::string path = patternFilePath(patternNumber);
  // Resetting before the file is opened means that every early return leaves default contents,
  // with nothing left over from an earlier load.
  createdText(catalogue, patternNumber).fill(' ');
  patternSlot(catalogue, patternNumber) = defaultRemark(patternNumber);
  // Both bits are cleared together, so a pattern whose file has gone does not stay selected for
  // comparison.
  auto leaveEmpty = [&] {
    clearExists(catalogue, patternNumber);
    clearMarked(catalogue, patternNumber);
    return false;
  };

  const std::optional<uint16_t> handle = openExisting(dos, path, platform::dos_access::read);
  if (!handle) return leaveEmpty();
  // Only the length is looked at: a failed move gives no length of 37164 either.
  const platform::DosResult end = dos.movePointer(*handle, platform::dos_origin::end, 0);
  if (!end.ok || end.value != wavFileLength) {
    abandonHandle(dos, *handle);
    return leaveEmpty();
  }
  // Zeroed because the read's result is not looked at: bytes it does not deliver stay 0, and a
  // length of 0 means an empty remark.
  std::array<uint8_t, 80> tail{};
  static_cast<void>(dos.movePointer(*handle, platform::dos_origin::start, creationStampOffset));
  static_cast<void>(dos.readFile(*handle, tail));
  abandonHandle(dos, *handle);

  takeSlotFields(catalogue, patternNumber, tail);
  setExists(catalogue, patternNumber);
  // A pattern that is already marked counts itself and keeps its mark: with a limit of 1,
  // reloading the marked pattern finds a count of 1 and changes nothing. Below the limit, a reload
  // also marks a pattern that was not marked before.
  if (countMarked(catalogue) < catalogue.markLimit) setMarked(catalogue, patternNumber);
  return true;
}

bool saveRemark(platform::DosFiles& dos, PatternCatalogue& catalogue, uint8_t patternNumber) {
  if (!isExisting(catalogue, patternNumber)) return true;
  const PatternSlot& slot = patternSlot(catalogue, patternNumber);
  // The area is built from the edited slot before anything else, because the load at the end
  // overwrites that slot. Until then a failing step returns with the edited remark still in
  // memory.
  const auto area = buildRemarkArea(slot.remarkLength, slot.remarkText);
  const std::optional<uint16_t> handle =
      openExisting(dos, patternFilePath(patternNumber), platform::dos_access::write);
  if (!handle) return false;
  static_cast<void>(dos.movePointer(*handle, platform::dos_origin::start, remarkAreaOffset));
  if (!writeAll(dos, *handle, area)) {
    abandonHandle(dos, *handle);
    return false;
  }
  // The file is closed before the reload, which opens it again by name and reads the remark back.
  if (!closeHandle(dos, *handle)) return false;
  loadPatternSlot(dos, catalogue, patternNumber);
  return true;
}

}  // namespace storage
