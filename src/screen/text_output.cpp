#include "screen/text_output.hpp"

#include <algorithm>
#include <array>

#include "platform/machine/machine.hpp"
#include "platform/video/text_screen.hpp"
#include "platform/video/video_bios.hpp"
#include "platform/video/video_modes.hpp"
#include "screen/colours.hpp"
#include "screen/graphics_text.hpp"
#include "screen/pointer.hpp"

namespace screen {

namespace {

// The video fields of the BIOS data area that the user-font call (INT 10h, AX 1121h: 10 bytes a glyph, 48
// rows) sets: the rows on the screen less one, and the glyph height.
constexpr uint32_t dataRowsLessOne = 0x484;
constexpr uint32_t dataCharacterHeight = 0x485;

constexpr platform::CursorPosition parkedCursor{platform::textRows, 0};

bool inTextScreen(const ScreenState& screen) {
  return screen.devices.video->currentMode() == platform::videoModeText80x25;
}

// Our own glyph drawing is the graphics screen's text function; what the BIOS keeps about the installed font
// is put where its user-font call leaves it.
void installProgramFont(const ScreenState& screen) {
  platform::ConventionalMemory& memory = screen.devices.machine->memory();
  memory.write8(dataRowsLessOne, gridRows - 1);
  memory.write16(dataCharacterHeight, glyphHeight);
}

// Teletype output in either screen: the BIOS's write string moving the cursor in the text screen (so the
// colour is the text's own, as the graphics screen draws it), our glyphs at the cursor in the graphics screen.
void teletype(const ScreenState& screen, uint8_t colour, std::span<const uint8_t> text) {
  platform::VideoBios& video = *screen.devices.video;
  if (inTextScreen(screen)) {
    video.writeString(platform::writeStringMovesCursor, video.cursor(), colour, text);
    return;
  }
  video.setCursor(drawGraphicsText(screen, video.cursor(), colour, text));
}

std::span<const uint8_t> untilDollar(std::span<const uint8_t> text) {
  const auto end = std::find(text.begin(), text.end(), characterDollar);
  return text.first(static_cast<size_t>(end - text.begin()));
}

}  // namespace

void enterGraphicsScreen(const ScreenState& screen) {
  screen.devices.video->setMode(platform::videoModeGraphics640x480);
  installProgramFont(screen);
}

void enterTextScreen(const ScreenState& screen) { screen.devices.video->setMode(platform::videoModeText80x25); }

void writeText(const ScreenState& screen, uint8_t row, uint8_t column, uint8_t attribute,
               std::span<const uint8_t> text) {
  hidePointer(screen);
  const platform::CursorPosition at{row, column};
  if (inTextScreen(screen)) {
    screen.devices.video->writeString(0, at, attribute, text);
  } else {
    drawGraphicsText(screen, at, attribute, text);
  }
  showPointer(screen);
}

void writeMessageLine(const ScreenState& screen, uint8_t row, uint8_t column, uint8_t attribute,
                      std::span<const uint8_t> text) {
  writeText(screen, row, column, attribute, text);
  screen.devices.machine->messageShown(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

void teletypeChar(const ScreenState& screen, uint8_t character, TeletypeColour colour) {
  const std::array<uint8_t, 1> text{character};
  teletype(screen, static_cast<uint8_t>(colour), text);
}

void teletypeText(const ScreenState& screen, std::span<const uint8_t> text) {
  teletype(screen, static_cast<uint8_t>(TeletypeColour::yellow), text);
}

void printDollarText(const ScreenState& screen, uint8_t row, uint8_t column, std::span<const uint8_t> text) {
  screen.devices.video->setCursor(platform::CursorPosition{row, column});
  printDollarText(screen, text);
}

void printDollarText(const ScreenState& screen, std::span<const uint8_t> text) {
  teletype(screen, static_cast<uint8_t>(TeletypeColour::grey), untilDollar(text));
}

void drawXorBlock(const ScreenState& screen) {
  platform::VideoBios& video = *screen.devices.video;
  if (inTextScreen(screen)) {
    video.writeCharacter(characterFullBlock, attributeXorWhite, 1);
    return;
  }
  const std::array<uint8_t, 1> block{characterFullBlock};
  drawGraphicsText(screen, video.cursor(), attributeXorWhite, block);
}

void clearTextScreen(const ScreenState& screen) {
  platform::VideoBios& video = *screen.devices.video;
  video.setCursor(platform::CursorPosition{0, 0});
  video.writeCharacter(platform::blankCharacter, colourGrey, platform::textCells);
}

void parkTextCursor(const ScreenState& screen) { screen.devices.video->setCursor(parkedCursor); }

void setTextAttributes(const ScreenState& screen, uint8_t row, uint8_t column, uint16_t count, uint8_t attribute) {
  platform::ConventionalMemory& memory = screen.devices.machine->memory();
  const uint32_t first = static_cast<uint32_t>(row) * platform::textColumns + column;
  const uint32_t last = std::min<uint32_t>(first + count, platform::textCells);
  for (uint32_t cell = first; cell < last; ++cell) {
    memory.write8(platform::textBufferPhysical + 2 * cell + 1, attribute);
  }
}

}  // namespace screen
