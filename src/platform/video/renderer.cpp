/*
 * Turns the VGA's display state into a picture holding one colour number per pixel. render() takes
 * a DisplayState snapshot, returns early when nothing the picture depends on has moved, and
 * otherwise has one of the two compose functions overwrite the whole scratch picture. It then
 * compares the result with the last picture and swaps the two, so the generation count moves for
 * visible changes only.
 */
#include "platform/video/renderer.hpp"

#include <algorithm>
#include <array>

namespace platform {

namespace {
constexpr uint16_t textAddressMask = textBufferBytes / 2 - 1;  // the text modes' address counter counts cells
constexpr uint8_t colourMask = 0x0F;

// The cells the CRT controller scans in text mode, from the start address on.
std::array<uint8_t, 2 * textCells> gatherTextCells(const DisplayState& state, const ConventionalMemory& memory) {
  std::array<uint8_t, 2 * textCells> cells{};
  for (uint16_t i = 0; i < textCells; ++i) {
    // The mask wraps the scan inside the 32 KiB buffer: with a start address of 0x3FFF, cell 0 is
    // the buffer's last cell and cell 1 comes from B8000 again.
    const uint32_t address = textBufferPhysical + 2u * ((state.startAddress + i) & textAddressMask);
    cells[2u * i] = memory.read8(address);
    cells[2u * i + 1] = memory.read8(address + 1);
  }
  return cells;
}

void fill(Picture& picture, uint8_t colour) { std::fill(picture.pixels.begin(), picture.pixels.end(), colour); }

uint16_t pointerTextCell(const DisplayState& state, PointerOverlay pointer) {
  if (state.graphics || !pointer.shown || pointer.x < 0 || pointer.y < 0) return textCells;
  const int column = pointer.x / textCellWidth;
  // Pointer y runs over 480 lines in text mode too, so it is scaled to rows rather than divided by
  // the cell height: 100 * 25 / 480 gives row 5, and y = 479 gives row 24.
  const int row = pointer.y * textRows / graphicsPictureHeight;
  if (column >= textColumns || row >= textRows) return textCells;
  return static_cast<uint16_t>(row * textColumns + column);
}
}  // namespace

void composeGraphics(const DisplayState& state, const Vga& vga, Picture& picture) {
  picture.resize(pictureWidth, graphicsPictureHeight);
  if (state.blanked) {
    fill(picture, state.overscan & colourMask);
    return;
  }
  const std::array<std::span<const uint8_t, vgaPlaneBytes>, vgaPlaneCount> planes{vga.plane(0), vga.plane(1), vga.plane(2),
                                                                                  vga.plane(3)};
  std::array<uint8_t, 16> shown{};
  // The plane enable masks the colour before the palette lookup: with an enable of 0x07, colour 12
  // shows palette entry 4.
  for (uint8_t colour = 0; colour < 16; ++colour) shown[colour] = state.palette[colour & state.colourPlaneEnable] & colourMask;

  // One byte more than a line shows, for the pixels that the panning brings in from the right.
  constexpr unsigned bytesFetched = pictureWidth / 8 + 1;
  std::array<uint8_t, bytesFetched * 8> line{};
  uint16_t lineAddress = state.startAddress;
  bool belowSplit = false;
  for (uint16_t y = 0; y < graphicsPictureHeight; ++y) {
    for (unsigned b = 0; b < bytesFetched; ++b) {
      const auto offset = static_cast<uint16_t>(lineAddress + b);
      const uint8_t p0 = planes[0][offset], p1 = planes[1][offset], p2 = planes[2][offset], p3 = planes[3][offset];
      for (unsigned bit = 0; bit < 8; ++bit) {
        const unsigned shift = 7 - bit;
        const unsigned colour = ((p0 >> shift) & 1u) | (((p1 >> shift) & 1u) << 1) | (((p2 >> shift) & 1u) << 2) |
                                (((p3 >> shift) & 1u) << 3);
        line[b * 8 + bit] = shown[colour];
      }
    }
    const unsigned pan = belowSplit && state.panningCompatibility ? 0 : state.panning;
    // Needs a pan of 0..7, as displayState() delivers it: 7 + 640 = 647 still lies within the 648
    // decoded pixels.
    std::copy_n(line.begin() + pan, pictureWidth, picture.pixels.begin() + static_cast<size_t>(y) * pictureWidth);
    if (y == state.lineCompare) {
      lineAddress = 0;
      belowSplit = true;
    } else {
      lineAddress = static_cast<uint16_t>(lineAddress + state.lineBytes);
    }
  }
}

void composeText(const DisplayState& state, const ConventionalMemory& memory, const TextFont& font,
                 uint16_t pointerCell, Picture& picture) {
  picture.resize(pictureWidth, textPictureHeight);
  if (state.blanked) {
    fill(picture, state.overscan & colourMask);
    return;
  }
  const auto cells = gatherTextCells(state, memory);
  const uint8_t glyphLines = std::min<uint8_t>(font.height, textCellHeight);
  const unsigned top = (textCellHeight - glyphLines) / 2;
  const uint8_t backgroundMask = state.blink ? 0x07 : 0x0F;
  for (uint16_t cell = 0; cell < textCells; ++cell) {
    const uint8_t character = cells[2u * cell];
    uint8_t attribute = cells[2u * cell + 1];
    if (cell == pointerCell) attribute = textPointerAttribute(attribute);
    const uint8_t foreground = state.palette[attribute & 0x0F] & colourMask;
    const uint8_t background = state.palette[(attribute >> 4) & backgroundMask] & colourMask;
    const bool cursorHere = state.cursorShown && ((state.startAddress + cell) & textAddressMask) == state.cursorLocation;
    const unsigned x0 = (cell % textColumns) * textCellWidth;
    const unsigned y0 = (cell / textColumns) * textCellHeight;
    for (unsigned line = 0; line < textCellHeight; ++line) {
      uint8_t bits = 0;
      if (line >= top && line < top + glyphLines) {
        const size_t index = static_cast<size_t>(character) * font.height + (line - top);
        if (index < font.glyphs.size()) bits = font.glyphs[index];
      }
      if (cursorHere && line >= state.cursorFirstLine && line <= state.cursorLastLine) bits = 0xFF;
      uint8_t* row = picture.pixels.data() + static_cast<size_t>(y0 + line) * pictureWidth + x0;
      for (unsigned bit = 0; bit < textCellWidth; ++bit) row[bit] = ((bits >> (7 - bit)) & 1u) != 0 ? foreground : background;
    }
  }
}

bool Renderer::render(const Vga& vga, const ConventionalMemory& memory, PointerOverlay pointer) {
  const DisplayState state = vga.displayState();
  std::array<uint8_t, 2 * textCells> cells{};
  if (!state.graphics) cells = gatherTextCells(state, memory);
  // The generation alone is not enough: a start address or panning written earlier takes effect at
  // a later frame without a new write, and the text cells live in conventional memory, which the
  // VGA does not count.
  if (composed_ && vga.generation() == vgaGeneration_ && state == state_ && pointer == pointer_ && cells == textCells_) {
    return false;
  }
  vgaGeneration_ = vga.generation();
  state_ = state;
  pointer_ = pointer;
  textCells_ = cells;

  if (state.graphics) {
    composeGraphics(state, vga, scratch_);
    if (pointer.shown) drawPointerArrow(scratch_, pointer.x, pointer.y);
  } else {
    composeText(state, memory, font_, pointerTextCell(state, pointer), scratch_);
  }
  // Composing can give the same pixels again, for instance after a write to plane bytes that are
  // off the screen; that counts as no change.
  const bool changed = !composed_ || !(scratch_ == picture_);
  composed_ = true;
  std::swap(picture_, scratch_);
  if (changed) ++generation_;
  return changed;
}

}  // namespace platform
