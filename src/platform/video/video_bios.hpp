#pragma once
// The video BIOS services (INT 10h) that the program calls: mode set and query, the cursor, teletype output,
// character and string writes in the 80x25 text screen, and the pixel read and write of the graphics mode.
// Their state lives where the BIOS keeps it, in the BIOS data area (mode at 0449h, cursor of page 0 at
// 0450h); the hardware is reached through the VGA's ports. Only page 0 is used.
//
// In the graphics mode the program draws its text itself, so the teletype, character and string services
// work in the text mode only (they report false and do nothing in the graphics mode); the cursor position
// services work in both, as the program's own teletype keeps its position there.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/video/video_modes.hpp"

namespace platform {

class Machine;
class Vga;

struct CursorPosition {
  uint8_t row = 0;     // 25 parks the cursor below the screen
  uint8_t column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// Write string (13h): the mode bits of AL.
constexpr uint8_t writeStringMovesCursor = 0x01;
constexpr uint8_t writeStringHasAttributes = 0x02;  // the text is (character, attribute) pairs

class VideoBios {
 public:
  // The state the power-on self test leaves: mode 3, a blank screen, the cursor at 0,0.
  VideoBios(Machine& machine, Vga& vga);

  // 00h: mode 3 or 12h, with bit 7 keeping video memory; loads the mode's registers through the ports,
  // clears the text cells to blanks in attribute 7 or the four planes to 0, and homes the cursor.
  // False (and nothing changed) for any other mode.
  bool setMode(uint8_t mode);
  // 0Fh: the current mode, without bit 7.
  uint8_t currentMode() const;

  // 02h and 03h.
  void setCursor(CursorPosition position);
  CursorPosition cursor() const;

  // 0Eh: writes the character at the cursor keeping the cell's attribute and advances the cursor, wrapping
  // after column 79 and scrolling up at the bottom (the new line blank in attribute 7). Carriage return, line
  // feed, backspace (left, not erasing, not past column 0) and bell (counted, nothing shown) act instead.
  bool teletype(uint8_t character);
  // 09h: `count` copies of the character with the attribute, from the cursor on, row after row up to the end of
  // the screen; every code is a glyph here, and the cursor stays.
  bool writeCharacter(uint8_t character, uint8_t attribute, uint16_t count);
  // 13h: the text from `position` with `attribute` (or with the attribute of each pair), the four control
  // codes acting as in teletype; the cursor ends after the text or, without writeStringMovesCursor, where it
  // was before the call. False for a mode above 3.
  bool writeString(uint8_t mode, CursorPosition position, uint8_t attribute, std::span<const uint8_t> text);

  // 0Dh and 0Ch in the graphics mode: the pixel at (x, y) of video memory, 80 bytes a row as the mode lays
  // it out (so rows beyond 479 reach the memory under the screen). A colour with bit 7 is XORed in. Reads in
  // the text mode give 0; writes there report false.
  uint8_t readPixel(uint16_t x, uint16_t y) const;
  bool writePixel(uint16_t x, uint16_t y, uint8_t colour);

  // How many bells the teletype and string services have rung.
  uint64_t bellCount() const { return bells_; }

 private:
  bool inTextMode() const;
  void writeDataArea(const VgaModeRegisters& registers, uint8_t mode);
  void writeCell(CursorPosition at, uint8_t character, std::optional<uint8_t> attribute);
  // Carriage return, line feed, backspace and bell; false for any other code.
  bool controlCode(uint8_t character);
  void advanceCursor();
  void lineFeed();

  Machine& machine_;
  Vga& vga_;
  uint64_t bells_ = 0;
};

}  // namespace platform
