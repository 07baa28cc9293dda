#pragma once
// The program's picture of the 255 pattern slots: each slot's remark and creation stamp as its file holds them,
// whether a valid file is on disk, and whether the pattern is selected for the next comparison.

#include <array>
#include <cstdint>
#include <span>

#include "platform/dos/dos_files.hpp"
#include "storage/wav_layout.hpp"

namespace storage {

constexpr uint8_t patternCount = 255;

// One slot's remark: its length (0..32) and 32 bytes of CP866 text, NUL after the end. 33 bytes; the 255 of
// them lie one after another in pattern-number order.
struct PatternSlot {
  uint8_t remarkLength = 0;
  std::array<uint8_t, remarkCapacity> remarkText{};
};
static_assert(sizeof(PatternSlot) == 33);

// 256 bits as 8 words of 32: pattern n is bit (n-1) mod 32 of word (n-1) div 32. Bit 255 is never used.
struct PatternBits {
  std::array<uint32_t, 8> words{};
};

using CreatedText = std::array<uint8_t, creationStampLength>;

struct PatternCatalogue {
  std::array<PatternSlot, patternCount> slots{};        // pattern n at index n-1
  std::array<CreatedText, patternCount> createdTexts{};  // the file's creation stamp, or 18 blanks
  PatternBits exists;
  PatternBits marked;
  uint8_t markLimit = 1;
};

// 12 patterns are compared at once with MMX, one without.
constexpr uint8_t markLimitFor(bool hasMmx) { return hasMmx ? 12 : 1; }

// A catalogue of empty slots (default remarks, blank creation texts, nothing existing or marked).
PatternCatalogue makePatternCatalogue(bool hasMmx);

PatternSlot& patternSlot(PatternCatalogue& catalogue, uint8_t patternNumber);
const PatternSlot& patternSlot(const PatternCatalogue& catalogue, uint8_t patternNumber);
CreatedText& createdText(PatternCatalogue& catalogue, uint8_t patternNumber);
const CreatedText& createdText(const PatternCatalogue& catalogue, uint8_t patternNumber);

// "Pattern-XXX" (length 11) and 21 NULs.
PatternSlot defaultRemark(uint8_t patternNumber);

// The bit operations never fail; a number outside 1..255 names no slot and changes nothing.
void setBit(PatternBits& bits, uint8_t patternNumber);
void clearBit(PatternBits& bits, uint8_t patternNumber);
bool testBit(const PatternBits& bits, uint8_t patternNumber);
uint16_t countBits(const PatternBits& bits);

inline void setExists(PatternCatalogue& c, uint8_t n) { setBit(c.exists, n); }
inline void clearExists(PatternCatalogue& c, uint8_t n) { clearBit(c.exists, n); }
inline bool isExisting(const PatternCatalogue& c, uint8_t n) { return testBit(c.exists, n); }
inline uint16_t countExisting(const PatternCatalogue& c) { return countBits(c.exists); }
inline void setMarked(PatternCatalogue& c, uint8_t n) { setBit(c.marked, n); }
inline void clearMarked(PatternCatalogue& c, uint8_t n) { clearBit(c.marked, n); }
inline bool isMarked(const PatternCatalogue& c, uint8_t n) { return testBit(c.marked, n); }
inline uint16_t countMarked(const PatternCatalogue& c) { return countBits(c.marked); }

// The bytes at 37084..37163 of a pattern file (creation field, INAM head, remark area) into slot n, as a load
// finds them. A stored remark length above 32 is cut to 32: the slot holds 32 characters, and the remark editor
// and the screens must never run past them.
void takeSlotFields(PatternCatalogue& catalogue, uint8_t patternNumber, std::span<const uint8_t, 80> fileTail);

// Reads "patterns\pattXXX.wav" into slot n. The slot first gets the default remark and a blank creation text;
// a file that cannot be opened or is not exactly 37164 bytes long (a directory, a dangling link, a foreign
// file) leaves it so, neither existing nor marked. Any file of the right length is a pattern, whatever it
// holds: its creation stamp and remark area are taken, it exists, and it is marked while fewer than
// `markLimit` patterns are. Result: whether the slot now holds a valid pattern. Nothing here fails.
bool loadPatternSlot(platform::DosFiles& dos, PatternCatalogue& catalogue, uint8_t patternNumber);

// Writes slot n's remark area (text and length) into its file in place and loads the slot again, so that it
// shows what the file now holds. A slot without a file is left alone: the edited remark stays in memory until
// a recording stores it. False when the open, the write or the close fails or the write falls short.
bool saveRemark(platform::DosFiles& dos, PatternCatalogue& catalogue, uint8_t patternNumber);

}  // namespace storage
