/*
 * Paints the manager screen in layers of text cells. The grey frame comes first, then the values
 * are written into the gaps it leaves, so drawing the frame again wipes the values and they must
 * follow it. The table part derives its rows, scroll bar and counts from tableTop and the
 * catalogue, while the show functions read the settings; those for volumes and source also send
 * them to the mixer. The cursor bar is a toggle laid over the finished cells, so it has to be off
 * whenever cells under it are rewritten. Two helpers turn a table cell into a pattern and a
 * pattern number into its texts.
 */
#include "control/manager_screen.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "control/manager_cursor.hpp"
#include "control/manager_text.hpp"
#include "matching/real_time_percent.hpp"
#include "screen/cell_cursor.hpp"
#include "screen/colours.hpp"
#include "screen/numbers.hpp"
#include "screen/text_output.hpp"
#include "soundcard/mixer.hpp"
#include "storage/pattern_catalogue.hpp"

namespace control {
namespace {

using screen::colourGrey;
using screen::colourLightBlue;
using screen::colourWhite;
using screen::colourYellow;

// The right column of boxes starts at column 71, the LENGTH and OUTPUT VOLUME boxes at 61.
constexpr uint8_t rightBoxes = 71;
// The boxes are 8 cells wide, so this column of boxes fills 61..68 and the right one 71..78.
constexpr uint8_t leftBoxes = 61;
// The twelve rows fill screen rows 31..42, between the head line on 30 and the bottom line on 43.
constexpr uint8_t firstTableRow = 31;

// cp866 turns the literals into one byte for each screen cell, so the sizes checked below are
// widths in cells and not UTF-8 lengths.
constexpr auto boxTop = cp866(u8"┌──────┐");
constexpr auto boxMiddle = cp866(u8"├──────┤");
constexpr auto boxBottom = cp866(u8"└──────┘");
constexpr auto volumeUp = cp866(u8"│ ▲ {>}│");
// The three blanks before "/31" take the number: two digits in the second and third of them,
// columns 73..74 on the right and 63..64 on the left.
constexpr auto volumeValue = cp866(u8"│   /31│");
constexpr auto volumeDown = cp866(u8"│ ▼ {<}│");
constexpr auto outputVolumeUp = cp866(u8"│ ▲ {]}│");
constexpr auto outputVolumeDown = cp866(u8"│ ▼ {[}│");
constexpr auto tableTopLine =
    cp866(u8"┌──────┬─────┬────┬───────┬────────────────────────────────┬──────────────────┐");
constexpr auto tableHeads =
    cp866(u8"│RECORD│ERASE│PLAY│COMPARE│             REMARK             │     CREATED      │");
constexpr auto tableHeadLine =
    cp866(u8"▲├──────┼─────┼────┼───────┼────────────────────────────────┼──────────────────┤");
constexpr auto tableRowLine =
    cp866(u8"│      │     │    │       │                                │                  │");
constexpr auto tableBottomLine =
    cp866(u8"▼├──────┴─────┴────┴───────┴────────────┬───────────────────┴──────────────────┘");
constexpr auto existingLine = cp866(u8"│ Number of all existing patterns:     │");
constexpr auto selectedLine = cp866(u8"│ Number of the selected patterns:     │");
constexpr auto performanceLine = cp866(u8"│ Computer's performance: (%)          │");
constexpr auto countsBottomLine = cp866(u8"└──────────────────────────────────────┘");
constexpr auto scrollBarTrack = cp866(u8"▒");
constexpr auto scrollBarMarkText = cp866(u8"█");

// Lines of 79 cells start in column 1 and end in column 79. The two lines of 80 start in column 0,
// as they carry the scroll arrows there, above and below the scroll bar.
static_assert(tableTopLine.size() == 79 && tableHeads.size() == 79 && tableRowLine.size() == 79);
static_assert(tableHeadLine.size() == 80 && tableBottomLine.size() == 80);
static_assert(existingLine.size() == 40 && performanceLine.size() == 40 && countsBottomLine.size() == 40);

template <std::size_t N>
void put(Program& program, uint8_t row, uint8_t column, uint8_t attribute, const Cp866Text<N>& text) {
  screen::writeText(program.screen, row, column, attribute, text.view());
}

// For plain ASCII texts, which need no conversion because code page 866 keeps the ASCII codes.
void put(Program& program, uint8_t row, uint8_t column, uint8_t attribute, std::string_view text) {
  screen::writeText(program.screen, row, column, attribute, text);
}

// Source and both volumes go out together, so a change of one of them also sends the other two
// from the settings.
void applyMixer(Program& program) {
  soundcard::applyMixerSettings(program.pc.machine(), program.card.config, program.settings.signalSource,
                                program.settings.inputVolume, program.settings.outputVolume);
}

// From top to bottom the boxes take rows 3..5, 7..9, 11..18 and 20..27. Everything is grey here;
// showSource later repaints the chosen source in white over the same six cells.
void drawRightBoxes(Program& program) {
  put(program, 3, rightBoxes, colourGrey, boxTop);
  put(program, 4, rightBoxes, colourGrey, cp866(u8"│ EXIT │"));
  put(program, 5, rightBoxes, colourGrey, boxBottom);
  put(program, 7, rightBoxes, colourGrey, boxTop);
  put(program, 8, rightBoxes, colourGrey, cp866(u8"│ HELP │"));
  put(program, 9, rightBoxes, colourGrey, boxBottom);
  put(program, 11, rightBoxes, colourGrey, boxTop);
  put(program, 12, rightBoxes, colourGrey, cp866(u8"│SIGNAL│"));
  put(program, 13, rightBoxes, colourGrey, cp866(u8"│SOURCE│"));
  put(program, 14, rightBoxes, colourGrey, boxMiddle);
  put(program, 15, rightBoxes, colourGrey, cp866(u8"│LineIn│"));
  put(program, 16, rightBoxes, colourGrey, cp866(u8"│  CD  │"));
  put(program, 17, rightBoxes, colourGrey, cp866(u8"│ Mic. │"));
  put(program, 18, rightBoxes, colourGrey, boxBottom);
  put(program, 20, rightBoxes, colourGrey, boxTop);
  put(program, 21, rightBoxes, colourGrey, cp866(u8"│INPUT │"));
  put(program, 22, rightBoxes, colourGrey, cp866(u8"│VOLUME│"));
  put(program, 23, rightBoxes, colourGrey, boxMiddle);
  put(program, 24, rightBoxes, colourGrey, volumeUp);
  put(program, 25, rightBoxes, colourGrey, volumeValue);
  put(program, 26, rightBoxes, colourGrey, volumeDown);
  put(program, 27, rightBoxes, colourGrey, boxBottom);
}

// The volume box stands on the same rows as its neighbour on the right, which lets showVolumes
// write both numbers on row 25.
void drawLeftBoxes(Program& program) {
  put(program, 14, leftBoxes, colourGrey, boxTop);
  put(program, 15, leftBoxes, colourGrey, cp866(u8"│LENGTH│"));
  put(program, 16, leftBoxes, colourGrey, boxMiddle);
  put(program, 17, leftBoxes, colourGrey, cp866(u8"│     s│"));
  put(program, 18, leftBoxes, colourGrey, boxBottom);
  put(program, 20, leftBoxes, colourGrey, boxTop);
  put(program, 21, leftBoxes, colourGrey, cp866(u8"│OUTPUT│"));
  put(program, 22, leftBoxes, colourGrey, cp866(u8"│VOLUME│"));
  put(program, 23, leftBoxes, colourGrey, boxMiddle);
  put(program, 24, leftBoxes, colourGrey, outputVolumeUp);
  put(program, 25, leftBoxes, colourGrey, volumeValue);
  put(program, 26, leftBoxes, colourGrey, outputVolumeDown);
  put(program, 27, leftBoxes, colourGrey, boxBottom);
}

void drawTableFrame(Program& program) {
  put(program, 28, 1, colourGrey, tableTopLine);
  put(program, 29, 1, colourGrey, tableHeads);
  // This line and the bottom one start in column 0 because of their arrows; between them column 0
  // is left to the scroll bar, which drawPatternTable paints.
  put(program, 30, 0, colourGrey, tableHeadLine);
  for (uint8_t r = 0; r < tableRows; ++r) put(program, static_cast<uint8_t>(firstTableRow + r), 1, colourGrey, tableRowLine);
  put(program, 43, 0, colourGrey, tableBottomLine);
  put(program, 44, 1, colourGrey, existingLine);
  put(program, 45, 1, colourGrey, selectedLine);
  put(program, 46, 1, colourGrey, performanceLine);
  put(program, 47, 1, colourGrey, countsBottomLine);
}

// The letters that name a key, redrawn in yellow over their labels.
void drawHotKeyMarks(Program& program) {
  // The positions follow from the labels, so moving a box means moving its mark. The ">" is the
  // sixth cell of a box that starts at 71, hence column 76. The marks must come after the boxes,
  // which would paint them grey again.
  put(program, 13, 72, colourYellow, "S");
  put(program, 15, 62, colourYellow, "L");
  put(program, 24, 76, colourYellow, ">");
  put(program, 26, 76, colourYellow, "<");
  put(program, 24, 66, colourYellow, "]");
  put(program, 26, 66, colourYellow, "[");
  put(program, 46, 14, colourYellow, "p");
}

void drawTableRow(Program& program, uint8_t tableRow) {
  // The sum fits a byte only while tableTop is at most 244: the last row then shows 244 + 11 =
  // 255.
  const auto patternNumber = static_cast<uint8_t>(program.manager.tableTop + tableRow);
  const auto row = static_cast<uint8_t>(firstTableRow + tableRow);
  const storage::PatternCatalogue& catalogue = program.catalogue;
  const bool exists = storage::isExisting(catalogue, patternNumber);
  const uint8_t valueColour = exists ? colourWhite : colourGrey;
  // The number appears under RECORD, ERASE and PLAY, three digits wide, in white for an existing
  // pattern and grey for an empty slot.
  for (const uint8_t column : {uint8_t{4}, uint8_t{10}, uint8_t{15}}) {
    screen::writeNumberSpace(program.screen, row, column, valueColour, patternNumber, 3);
  }
  if (storage::isMarked(catalogue, patternNumber)) {
    put(program, row, 22, colourWhite, "Yes");
  } else {
    // The trailing blank covers the last letter of an earlier "Yes".
    put(program, row, 22, colourGrey, "No ");
  }
  screen::writeText(program.screen, row, 28, valueColour, storage::patternSlot(catalogue, patternNumber).remarkText);
  screen::writeText(program.screen, row, 61, colourGrey, storage::createdText(catalogue, patternNumber));
}

}  // namespace

void drawStaticScreen(Program& program) {
  put(program, 0, 23, colourLightBlue, "*** ORVANNE ***");
  put(program, 0, 76, colourLightBlue, "v6.1");
  drawRightBoxes(program);
  drawLeftBoxes(program);
  drawTableFrame(program);
  drawHotKeyMarks(program);
}

// The frame must come first, since it blanks the fields that the later calls fill. The bar is
// toggled last and is expected to be off on entry, as on a freshly cleared screen; if it were on,
// the toggle would not put it over the new cells properly.
void drawManagerScreen(Program& program) {
  drawStaticScreen(program);
  drawPatternTable(program);
  showVolumes(program);
  showSource(program);
  showLength(program);
  screen::toggleCellCursor(program.screen);
}

// Leaves the cursor bar alone: the caller must have it off. showView and the remark editor's link
// do that themselves, and other callers can use redrawPatternTable.
void drawPatternTable(Program& program) {
  for (uint8_t r = 0; r < tableRows; ++r) drawTableRow(program, r);
  // The whole track is painted before the block, which removes the block from its former place.
  for (uint8_t r = 0; r < tableRows; ++r) {
    put(program, static_cast<uint8_t>(firstTableRow + r), 0, colourGrey, scrollBarTrack);
  }
  // For tableTop 43 the block stands on row 31 + 43 / 21 = 33, and for the last value, 244, on row
  // 31 + 11 = 42, the end of the track.
  put(program, static_cast<uint8_t>(firstTableRow + scrollBarMark(program.manager.tableTop)), 0, colourGrey,
      scrollBarMarkText);
  const uint16_t marked = storage::countMarked(program.catalogue);
  screen::writeNumberSpace(program.screen, 44, 36, colourWhite, storage::countExisting(program.catalogue), 3);
  screen::writeNumberSpace(program.screen, 45, 36, colourWhite, marked, 3);
  // The header is white just when Enter on it would start the comparison, that is, with at least
  // one pattern marked.
  put(program, 29, 20, marked != 0 ? colourWhite : colourGrey, "COMPARE");
  showPerformance(program, marked);
}

// For callers that have the bar on. With the bar already off, the first toggle would draw it and
// the table would be painted over it.
void redrawPatternTable(Program& program) {
  screen::toggleCellCursor(program.screen);
  drawPatternTable(program);
  screen::toggleCellCursor(program.screen);
}

// The mixer call makes this more than a redraw: changeVolume relies on it to make a new volume
// audible.
void showVolumes(Program& program) {
  applyMixer(program);
  screen::writeNumberSpace(program.screen, 25, 73, colourWhite, program.settings.inputVolume, 2);
  screen::writeNumberSpace(program.screen, 25, 63, colourWhite, program.settings.outputVolume, 2);
}

void showSource(Program& program) {
  applyMixer(program);
  const uint8_t source = program.settings.signalSource;
  put(program, 15, 72, source == matching::signalLineIn ? colourWhite : colourGrey, "LineIn");
  put(program, 16, 72, source == matching::signalCd ? colourWhite : colourGrey, "  CD  ");
  put(program, 17, 72, source == matching::signalMicrophone ? colourWhite : colourGrey, " Mic. ");
}

// Only writes text and sends nothing to the mixer, as the length is no mixer setting.
void showLength(Program& program) {
  const uint16_t blocks = program.settings.durationBlocks;
  // There are 24 blocks to a second: 48 / 24 = 2.0 and 60 / 24 = 2.5. Any other value is shown as
  // 3.0, which is right for 72.
  put(program, 17, 63, colourWhite, blocks == 48 ? "2.0" : blocks == 60 ? "2.5" : "3.0");
}

void showPerformance(Program& program, uint16_t markedPatterns) {
  // Without MMX a figure is shown for a single marked pattern only, so two marked patterns give
  // dashes there. The upper bound is tested before the count is narrowed to a byte and used for
  // the lookup, which keeps it within the measured columns.
  if (markedPatterns == 0 || (program.hasMmx == 0 && markedPatterns != 1) || markedPatterns > performanceColumns) {
    // Four cells, the same width as the number below, so either one fully replaces the other.
    put(program, 46, 35, colourWhite, " ---");
    return;
  }
  const uint16_t figure = performanceFigure(program.performance, program.settings.durationBlocks,
                                            static_cast<uint8_t>(markedPatterns));
  screen::writeNumberSpace(program.screen, 46, 35, colourWhite, matching::shownPercent(figure), 4);
}

CellPattern cellToPattern(const Program& program, uint8_t cell) {
  // Cells beyond the table, such as EXIT (61), count as 59, row 11; with tableTop 1 that gives
  // pattern 12. The result is therefore a row of the table for any input.
  const uint8_t tableCellNumber = cell >= tableCells ? tableCells - 1 : cell;
  CellPattern pattern;
  pattern.row = cellRow(tableCellNumber);
  pattern.patternNumber = static_cast<uint8_t>(program.manager.tableTop + pattern.row);
  pattern.exists = storage::isExisting(program.catalogue, pattern.patternNumber);
  return pattern;
}

// Each template has exactly the length of its array, and `at` is the index of its "XXX". A longer
// template would be copied past the end of the array, and a shorter one would leave zero bytes
// behind it. No terminating zero is stored, so users must go by the array's size.
PatternTexts setPatternNumberTexts(uint8_t patternNumber) {
  std::array<uint8_t, 3> digits{};
  screen::formatNumberZero(patternNumber, 3, digits);
  auto fill = [&](auto& text, std::string_view templateText, std::size_t at) {
    std::copy(templateText.begin(), templateText.end(), text.begin());
    std::copy(digits.begin(), digits.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
  };
  PatternTexts texts{};
  // The digits start at 13, after the 9 characters of the folder with its backslash and the 4 of
  // "patt": number 7 gives "patterns\patt007.wav".
  fill(texts.fileName, "patterns\\pattXXX.wav", 13);
  fill(texts.playing, "Pattern-XXX is PLAYING...", 8);
  fill(texts.recording, "Pattern-XXX is RECORDING..", 8);
  fill(texts.replace, "REPLACE Existing Pattern-XXX ?", 25);
  fill(texts.erase, "ERASE Existing Pattern-XXX ?", 23);
  return texts;
}

}  // namespace control
