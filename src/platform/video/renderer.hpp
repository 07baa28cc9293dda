#pragma once
// Composes what the display shows, from video memory and the VGA's registers as the CRT controller and the
// attribute controller would scan them:
// - graphics mode: 640x480 pixels; line 0 from the start address, each further line `lineBytes` on, the pixel
//   panning shifting every line left within its bytes; after the line compare line the lines show memory from
//   address 0, unpanned when the panning compatibility bit is set. A pixel's four plane bits, masked by the
//   colour plane enable, pass through the palette registers (their low four bits are the colour shown).
// - text mode: 640x400, the 80x25 cells of B800:0000 at 8x16 pixels each, the caller's 8-pixel-wide font
//   centred in the 16 lines; foreground from attribute bits 0..3, background from bits 4..6 (bit 7 is blink,
//   shown as steady) or 4..7; the hardware cursor as a steady bar on its scan lines.
// - a blanked display (screen off, or the palette open to the processor) shows the overscan colour alone.

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine/conventional_memory.hpp"
#include "platform/video/mouse_pointer.hpp"
#include "platform/video/picture.hpp"
#include "platform/video/text_screen.hpp"
#include "platform/video/vga.hpp"

namespace platform {

constexpr uint16_t pictureWidth = 640;
constexpr uint16_t graphicsPictureHeight = 480;
constexpr uint16_t textPictureHeight = 400;
constexpr uint8_t textCellWidth = 8;
constexpr uint8_t textCellHeight = 16;

// The text mode's character set: 256 glyphs of `height` bytes, byte i pixel row i, bit 7 leftmost.
struct TextFont {
  std::span<const uint8_t> glyphs;
  uint8_t height = 0;
};

void composeGraphics(const DisplayState& state, const Vga& vga, Picture& picture);
// `pointerCell`: the text cell the mouse pointer covers, or a value of textCells or more for none.
void composeText(const DisplayState& state, const ConventionalMemory& memory, const TextFont& font,
                 uint16_t pointerCell, Picture& picture);

class Renderer {
 public:
  explicit Renderer(TextFont font) : font_(font) {}

  // Composes the picture the display shows at the machine's current time, with the pointer laid over it.
  // Returns whether it differs from the picture before (the first picture always does), so that a host
  // presents only then. Composes nothing when video memory, the registers, the text cells and the pointer
  // are all as they were.
  bool render(const Vga& vga, const ConventionalMemory& memory, PointerOverlay pointer = {});
  const Picture& picture() const { return picture_; }
  // How many times render() has found a changed picture.
  uint64_t generation() const { return generation_; }

 private:
  TextFont font_;
  Picture picture_;
  Picture scratch_;
  bool composed_ = false;
  uint64_t generation_ = 0;
  uint64_t vgaGeneration_ = 0;
  DisplayState state_;
  PointerOverlay pointer_;
  std::array<uint8_t, 2 * textCells> textCells_{};
};

}  // namespace platform
