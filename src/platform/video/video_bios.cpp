/*
 * Provides the BIOS video services over a machine with ports and memory. A mode set loads the
 * hardware registers through ports in a fixed order, then blanks memory and rewrites the BIOS data
 * area, from which the other services read the mode and cursor afresh. The text services write
 * cells straight into memory; teletype and string output share the same control code, cell and
 * cursor steps, each of which stores its new position before the next one reads it. The pixel
 * services compute a byte offset and bit and work on the planes directly, without the graphics
 * controller's ports.
 */
#include "platform/video/video_bios.hpp"

#include <algorithm>

#include "platform/machine/machine.hpp"
#include "platform/video/text_screen.hpp"
#include "platform/video/vga.hpp"

namespace platform {

namespace {
// The video fields of the BIOS data area.
constexpr uint32_t dataCurrentMode = 0x449;
constexpr uint32_t dataColumns = 0x44A;      // word
constexpr uint32_t dataPageBytes = 0x44C;    // word
constexpr uint32_t dataPageStart = 0x44E;    // word
constexpr uint32_t dataCursorPositions = 0x450;  // eight pages of (column, row)
constexpr uint32_t dataCursorType = 0x460;   // word: end line, start line
constexpr uint32_t dataActivePage = 0x462;
constexpr uint32_t dataCrtcPort = 0x463;     // word
constexpr uint32_t dataRowsLessOne = 0x484;
constexpr uint32_t dataCharacterHeight = 0x485;  // word
constexpr unsigned pageCount = 8;

constexpr uint8_t bell = 0x07;
constexpr uint8_t backspace = 0x08;
constexpr uint8_t lineFeedCode = 0x0A;
constexpr uint8_t carriageReturn = 0x0D;

constexpr uint16_t graphicsRowBytes = 80;
// 80 bytes a row times 480 rows is 38400, which still fits the 16-bit page size word of the data
// area.
constexpr uint16_t graphicsPageBytes = 38400;  // 640x480 bits in each plane
constexpr uint8_t xorColour = 0x80;
}  // namespace

// Only the data area and the text cells are filled here and no port is written, so the machine's
// memory must be usable already. The mode 3 table is dereferenced unchecked, which relies on the
// lookup knowing that mode.
VideoBios::VideoBios(Machine& machine, Vga& vga) : machine_(machine), vga_(vga) {
  writeDataArea(*vgaModeRegisters(videoModeText80x25), videoModeText80x25);
  clearTextBuffer(machine_.memory());
}

void VideoBios::writeDataArea(const VgaModeRegisters& registers, uint8_t mode) {
  ConventionalMemory& memory = machine_.memory();
  const bool text = mode == videoModeText80x25;
  memory.write8(dataCurrentMode, mode);
  memory.write16(dataColumns, textColumns);
  memory.write16(dataPageBytes, text ? 4096 : graphicsPageBytes);
  memory.write16(dataPageStart, 0);
  // One 16-bit zero clears both column and row of a page. All eight pages are reset although the
  // cursor services use page 0 alone.
  for (unsigned page = 0; page < pageCount; ++page) memory.write16(dataCursorPositions + 2 * page, 0);
  memory.write8(dataCursorType, registers.crtc[crtcCursorEnd]);
  memory.write8(dataCursorType + 1, registers.crtc[crtcCursorStart]);
  memory.write8(dataActivePage, 0);
  memory.write16(dataCrtcPort, vgaCrtcIndex);
  // In the graphics mode 480 lines in characters of 16 lines make 30 rows, stored less one as 29.
  memory.write8(dataRowsLessOne, text ? textRows - 1 : 29);
  memory.write16(dataCharacterHeight, 16);
}

// The register table is looked up before the first port write, so an unknown mode can fail without
// leaving the hardware half programmed.
bool VideoBios::setMode(uint8_t mode) {
  const VgaModeRegisters* registers = vgaModeRegisters(mode);
  if (registers == nullptr) return false;
  const uint8_t number = mode & static_cast<uint8_t>(~videoModeKeepMemory);

  machine_.out8(vgaMiscOutputWrite, registers->miscOutput);
  // The sequencer is held in synchronous reset while its clocking and memory mode change.
  machine_.out8(vgaSequencerIndex, sequencerReset);
  machine_.out8(vgaSequencerData, 0x01);
  // Starts at 1 because register 0 is the reset itself: writing its table value in this loop would
  // end the reset before the clocking and memory mode are loaded.
  for (uint8_t i = 1; i < sequencerRegisterCount; ++i) {
    machine_.out8(vgaSequencerIndex, i);
    machine_.out8(vgaSequencerData, registers->sequencer[i]);
  }
  machine_.out8(vgaSequencerIndex, sequencerReset);
  machine_.out8(vgaSequencerData, registers->sequencer[sequencerReset]);
  // Registers 0..7 of the CRT controller stay protected until bit 7 of the retrace end is cleared.
  machine_.out8(vgaCrtcIndex, crtcVerticalRetraceEnd);
  machine_.out8(vgaCrtcData, static_cast<uint8_t>(registers->crtc[crtcVerticalRetraceEnd] & ~retraceEndProtect));
  // The ascending order matters: registers 0 to 7 are loaded while unprotected, and only later
  // does the retrace end get its full table value, which may set the protect bit again.
  for (uint8_t i = 0; i < crtcRegisterCount; ++i) {
    machine_.out8(vgaCrtcIndex, i);
    machine_.out8(vgaCrtcData, registers->crtc[i]);
  }
  for (uint8_t i = 0; i < graphicsRegisterCount; ++i) {
    machine_.out8(vgaGraphicsIndex, i);
    machine_.out8(vgaGraphicsData, registers->graphics[i]);
  }
  machine_.in8(vgaInputStatus1);  // the attribute flip-flop to the index
  // This port takes index and data in turn, so each register needs exactly two writes. One write
  // more or less would swap index and data for all that follow.
  for (uint8_t i = 0; i < attributeRegisterCount; ++i) {
    machine_.out8(vgaAttributePort, i);
    machine_.out8(vgaAttributePort, registers->attribute[i]);
  }
  // An index write without data. While the palette address source bit is clear, as in the loop's
  // indices, the display gets no palette and stays blank; setting it turns the picture back on.
  // The flip-flop is left expecting data, hence the status read before each such sequence.
  machine_.out8(vgaAttributePort, attributePaletteAddressSource);

  // The text mode blanks the character cells in machine memory, the graphics mode the VGA's
  // planes. With bit 7 set, neither is touched.
  if ((mode & videoModeKeepMemory) == 0) {
    if (number == videoModeText80x25) {
      clearTextBuffer(machine_.memory());
    } else {
      vga_.clearMemory();
    }
  }
  writeDataArea(*registers, mode);
  // The stored position is zero already; this call also brings the CRT controller's cursor
  // location registers into line with it.
  setCursor(CursorPosition{0, 0});
  return true;
}

// There is no copy of the mode in the object, so whatever stands in the data area byte decides
// which services work. Bit 7 is dropped: 92h reads as 12h.
uint8_t VideoBios::currentMode() const {
  return machine_.memory().read8(dataCurrentMode) & static_cast<uint8_t>(~videoModeKeepMemory);
}

bool VideoBios::inTextMode() const { return currentMode() == videoModeText80x25; }

// Keeps the data area and the CRT controller in step. No range check is made: row 25, column 0
// gives 25 * 80 + 0 = 2000 (07D0h, sent as 07h and D0h), one past the last cell, which hides the
// cursor. Even row and column 255 give 20655, so 16 bits suffice.
void VideoBios::setCursor(CursorPosition position) {
  machine_.memory().write8(dataCursorPositions, position.column);
  machine_.memory().write8(dataCursorPositions + 1, position.row);
  const auto location = static_cast<uint16_t>(position.row * textColumns + position.column);
  machine_.out8(vgaCrtcIndex, crtcCursorLocationHigh);
  machine_.out8(vgaCrtcData, static_cast<uint8_t>(location >> 8));
  machine_.out8(vgaCrtcIndex, crtcCursorLocationLow);
  machine_.out8(vgaCrtcData, static_cast<uint8_t>(location & 0xFF));
}

CursorPosition VideoBios::cursor() const {
  // The data area holds the column first, CursorPosition the row first, hence the second byte is
  // read for the first field.
  return CursorPosition{machine_.memory().read8(dataCursorPositions + 1), machine_.memory().read8(dataCursorPositions)};
}

void VideoBios::writeCell(CursorPosition at, uint8_t character, std::optional<uint8_t> attribute) {
  // A cursor placed off the 80x25 grid (parked below it) writes nowhere: the cell would lie outside the page.
  if (at.row >= textRows || at.column >= textColumns) return;
  const uint32_t address = textCellAddress(at.row, at.column);
  machine_.memory().write8(address, character);
  // The attribute follows its character in memory. Without one, as in teletype output, the cell
  // keeps the colours it had.
  if (attribute) machine_.memory().write8(address + 1, *attribute);
}

// Scrolls only from the last row exactly; the column is kept. A cursor parked below the screen
// just moves further down and stops at row 255, as one more step would wrap the byte to row 0 and
// bring it back on screen.
void VideoBios::lineFeed() {
  CursorPosition position = cursor();
  if (position.row == textRows - 1) {
    scrollTextUp(machine_.memory());
  } else if (position.row < 0xFF) {
    ++position.row;
  }
  setCursor(position);
}

void VideoBios::advanceCursor() {
  CursorPosition position = cursor();
  if (position.column + 1 < textColumns) {
    ++position.column;
    setCursor(position);
    return;
  }
  position.column = 0;
  // Stored first because lineFeed reads the position back from the data area; otherwise the column
  // would stay at 79. From row 24, column 79 the result is a scroll and the cursor at row 24,
  // column 0.
  setCursor(position);
  lineFeed();
}

// True means the code is used up and the caller must not draw it. That holds for a backspace in
// column 0 too, which moves nothing and does not return to the row above.
bool VideoBios::controlCode(uint8_t character) {
  CursorPosition position = cursor();
  switch (character) {
    case bell:
      ++bells_;
      return true;
    case backspace:
      if (position.column > 0) {
        --position.column;
        setCursor(position);
      }
      return true;
    case lineFeedCode:
      lineFeed();
      return true;
    case carriageReturn:
      position.column = 0;
      setCursor(position);
      return true;
    default:
      return false;
  }
}

bool VideoBios::teletype(uint8_t character) {
  if (!inTextMode()) return false;
  if (controlCode(character)) return true;
  writeCell(cursor(), character, std::nullopt);
  advanceCursor();
  return true;
}

bool VideoBios::writeCharacter(uint8_t character, uint8_t attribute, uint16_t count) {
  if (!inTextMode()) return false;
  const CursorPosition at = cursor();
  if (at.row >= textRows || at.column >= textColumns) return true;
  const uint32_t first = static_cast<uint32_t>(at.row) * textColumns + at.column;
  // The sum is made in 32 bits so that a large count cannot wrap, then cut at the end of the
  // screen. From row 24, column 70 the first cell is 1990, so a count of 20 writes 10 cells; a
  // count of 0 writes none.
  const uint32_t last = std::min<uint32_t>(first + count, textCells);
  for (uint32_t cell = first; cell < last; ++cell) {
    const uint32_t address = textBufferPhysical + 2 * cell;
    machine_.memory().write8(address, character);
    machine_.memory().write8(address + 1, attribute);
  }
  return true;
}

bool VideoBios::writeString(uint8_t mode, CursorPosition position, uint8_t attribute, std::span<const uint8_t> text) {
  if (!inTextMode() || mode > (writeStringMovesCursor | writeStringHasAttributes)) return false;
  const CursorPosition before = cursor();
  const bool pairs = (mode & writeStringHasAttributes) != 0;
  setCursor(position);
  const size_t step = pairs ? 2 : 1;
  // In pair mode an odd last byte has no attribute and is left out: 5 bytes give two characters.
  for (size_t i = 0; i + step <= text.size(); i += step) {
    const uint8_t character = text[i];
    // A control code in pair mode also uses up its attribute byte, since the loop still steps by
    // two.
    if (controlCode(character)) continue;
    writeCell(cursor(), character, pairs ? text[i + 1] : attribute);
    advanceCursor();
  }
  if ((mode & writeStringMovesCursor) == 0) setCursor(before);
  return true;
}

uint8_t VideoBios::readPixel(uint16_t x, uint16_t y) const {
  if (inTextMode()) return 0;
  // The leftmost pixel of a byte is its top bit. For x = 13, y = 2 the offset is 2 * 80 + 1 = 161
  // and the bit is 7 - 5 = 2; plane p then supplies bit p of the colour. The cast wraps larger
  // offsets at 64 KiB.
  const auto offset = static_cast<uint16_t>(y * graphicsRowBytes + x / 8);
  const auto bit = static_cast<unsigned>(7 - x % 8);
  uint8_t colour = 0;
  for (unsigned p = 0; p < vgaPlaneCount; ++p) colour = static_cast<uint8_t>(colour | (((vga_.plane(p)[offset] >> bit) & 1u) << p));
  return colour;
}

bool VideoBios::writePixel(uint16_t x, uint16_t y, uint8_t colour) {
  if (inTextMode()) return false;
  const auto offset = static_cast<uint16_t>(y * graphicsRowBytes + x / 8);
  const auto mask = static_cast<uint8_t>(0x80u >> (x % 8));
  for (unsigned p = 0; p < vgaPlaneCount; ++p) {
    const uint8_t old = vga_.plane(p)[offset];
    const bool set = ((colour >> p) & 1u) != 0;
    uint8_t value = old;
    // In XOR mode a clear colour bit leaves its plane alone, whereas a plain write clears the
    // pixel there. Colour 85h over a pixel of 6 gives 3, and a second such write restores 6.
    if ((colour & xorColour) != 0) {
      if (set) value = static_cast<uint8_t>(old ^ mask);
    } else {
      value = set ? static_cast<uint8_t>(old | mask) : static_cast<uint8_t>(old & ~mask);
    }
    if (value != old) vga_.storePlaneByte(p, offset, value);
  }
  return true;
}

}  // namespace platform
