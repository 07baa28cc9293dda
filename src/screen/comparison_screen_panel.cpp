/*
 * Draws the status panel in layers: grey templates of box lines and labels go down first, then
 * values and key hints are written over fixed cells of them. A full draw runs through the same
 * small write functions that later update single values, so both agree on position and width.
 * Texts that replace each other in a cell are padded to one width, because nothing is erased
 * between writes. The cell constants depend on the template strings, so moving a label means
 * moving its cells too.
 */
#include "screen/comparison_screen_panel.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "matching/real_time_percent.hpp"
#include "platform/video/vga.hpp"
#include "screen/colours.hpp"
#include "screen/cp866_text.hpp"
#include "screen/numbers.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"

namespace screen {

namespace {

// The box covers columns 2..78 (2 + 77 - 1) and the lines below it columns 4..76 (4 + 73 - 1).
constexpr uint8_t boxColumn = 2;
constexpr uint8_t boxTopRow = 0;
constexpr uint8_t boxBottomRow = 7;
constexpr uint8_t panelLinesColumn = 4;
constexpr uint8_t panelLinesFirstRow = 8;
constexpr std::size_t boxWidth = 77;
constexpr std::size_t panelLineWidth = 73;

// Inside the box each half holds 32 cells for a remark, a bar and 4 cells for a count. The left
// half thus has its remark at columns 3..34 and its count at 36..39.
constexpr auto boxTop = textLine(u8"╔════════════════════════════════╤════╦════════════════════════════════╤════╗");
constexpr auto boxMiddle = textLine(u8"║                                │    ║                                │    ║");
constexpr auto boxBottom = textLine(u8"╚════════════════════════════════╧════╩════════════════════════════════╧════╝");
static_assert(boxTop.length == boxWidth && boxMiddle.length == boxWidth && boxBottom.length == boxWidth);

// Row 8's time and date are overwritten by the start stamp at once.
constexpr std::array panelLines{
    textLine(u8"║Start│10:12:13│20 Nov 2001║  Threshold {↓,↑}│  /54║ Check files: │     ║"),
    textLine(u8"║  Now│        │           ║ Input  Vol {<,>}│  /31║   Auto-Exit: │     ║"),
    textLine(u8"╠═════╧════════╧╤══════════╣ Output Vol {[,]}│  /31║      Length: │3.0 s║"),
    textLine(u8"║  Performance: │      %   ╠═════════════════╧══╦══╩══════════════╧═════╣"),
    textLine(u8"║    Scrolling: │          ║ RefreshScreen: {F5}║ Signal Source:        ║"),
    textLine(u8"║    Vert.sinc: │          ║    Screenshot: {F6}║          Exit: {Esc}  ║"),
};
// A label edited to a different length stops the build here instead of shifting the borders and
// every value cell to its right.
static_assert(std::all_of(panelLines.begin(), panelLines.end(),
                          [](const auto& line) { return line.length == panelLineWidth; }));

// A hint recolours characters that the grey template already shows, so its column is 4 plus their
// offset in the line. "F5" stands at offset 45 of the row 12 line, which gives column 49.
struct KeyHint {
  uint8_t row;
  uint8_t column;
  std::u8string_view text;
};
// Each hint stands over the same characters of the template.
constexpr std::array keyHints{
    KeyHint{12, 17, u8"g"}, KeyHint{13, 9, u8"V"},   KeyHint{12, 49, u8"F5"}, KeyHint{13, 49, u8"F6"},
    KeyHint{12, 61, u8"S"}, KeyHint{13, 70, u8"Esc"}, KeyHint{8, 57, u8"C"},  KeyHint{9, 59, u8"A"},
    KeyHint{10, 62, u8"L"}, KeyHint{8, 45, u8"\x19"}, KeyHint{8, 47, u8"\x18"}, KeyHint{9, 45, u8"<"},
    KeyHint{9, 47, u8">"},  KeyHint{10, 45, u8"["},  KeyHint{10, 47, u8"]"},
};

// The four characters of the version fill columns 0..3, just left of the panel lines.
constexpr TextCell versionCell{13, 0};
// Two blanks in the template wait here, directly before the "/54" that stays standing.
constexpr TextCell thresholdCell{8, 50};
constexpr TextCell inputVolumeCell{9, 50};
constexpr TextCell outputVolumeCell{10, 50};
constexpr TextCell lengthCell{10, 71};
constexpr TextCell performanceCell{11, 22};
constexpr TextCell sourceCell{12, 69};
constexpr TextCell startTimeCell{8, 11};
constexpr TextCell startDateCell{8, 20};
constexpr TextCell nowTimeCell{9, 11};
constexpr TextCell nowMinutesCell{9, 14};
constexpr TextCell nowSecondsCell{9, 17};
constexpr TextCell nowDateCell{9, 20};
constexpr uint8_t valueWidth = 2;
constexpr uint8_t countWidth = 4;
constexpr uint8_t performanceWidth = 4;
constexpr uint16_t realTimePercent = 100;

// Positions within the 22-byte stamp: time at 1..8, its minutes from 4, its seconds from 7; date at 10..20.
constexpr std::size_t stampTime = 1;
// Stamp offsets and screen columns run in step: the minutes lie three bytes after the time's
// start, and their cell three columns after its cell, 14 against 11.
constexpr std::size_t stampMinutes = 4;
constexpr std::size_t stampSeconds = 7;
constexpr std::size_t stampDate = 10;
constexpr std::size_t timeLength = 8;
constexpr std::size_t minutesLength = 5;
constexpr std::size_t secondsLength = 2;
constexpr std::size_t dateLength = 11;

// The same rows as the panel's part of video memory; row 143 already belongs to the diagrams.
constexpr uint8_t panelMemoryRows = 143;

TextCell switchCell(PanelSwitch which) {
  switch (which) {
    case PanelSwitch::checkFiles: return {8, 72};
    case PanelSwitch::autoExit: return {9, 72};
    case PanelSwitch::scrolling: return {12, 24};
    case PanelSwitch::vertSync: return {13, 24};
  }
  // Reached only by a value outside the enumeration; it falls back to the check-files cell so that
  // a cell is always returned.
  return {8, 72};
}

// The trailing space in "On " wipes the last letter of an earlier "Off".
std::string_view switchText(bool on) { return on ? "On " : "Off"; }

// Each result has three characters, so it replaces the template's "3.0" and leaves the " s" behind
// it alone.
std::string_view lengthText(uint16_t durationBlocks) {
  return durationBlocks == 48 ? "2.0" : durationBlocks == 60 ? "2.5" : "3.0";
}

// The panel names the source bare ("CD" in two characters); the source key writes the centred six-character
// cell over it.
std::string_view sourceName(uint8_t signalSource) {
  return signalSource == matching::signalLineIn ? "LineIn" : signalSource == matching::signalCd ? "CD" : "Mic.";
}
// All three are six characters wide, so a shorter name leaves nothing of a longer one behind.
std::string_view sourceCellText(uint8_t signalSource) {
  return signalSource == matching::signalLineIn ? "LineIn" : signalSource == matching::signalCd ? "  CD  " : " Mic. ";
}

// The bytes go out unconverted, one per cell. Hints must therefore be ASCII or raw character codes
// such as \x19 for the down arrow; a multi-byte UTF-8 character would spread over several cells.
std::span<const uint8_t> hintBytes(std::u8string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void writeAt(ScreenState& screen, TextCell cell, uint8_t attribute, std::span<const uint8_t> text) {
  writeText(screen, cell.row, cell.column, attribute, text);
}

void writeCountIn(ScreenState& screen, uint8_t channel, uint16_t count, uint8_t attribute) {
  const TextCell cell = countPosition(channel);
  writeNumberSpace(screen, cell.row, cell.column, attribute, count, countWidth);
}

// A remark's cell in the box: channels 0..5 in the left column, 6..11 in the right one.
TextCell remarkCell(uint8_t channel) {
  // Channel - 5 brings the right column back to row 1: channel 6 lands in row 1 and channel 11 in
  // row 6.
  return channel < 6 ? TextCell{static_cast<uint8_t>(1 + channel), 3}
                     : TextCell{static_cast<uint8_t>(channel - 5), 41};
}

}  // namespace

// Must keep the same rows as remarkCell, so that a count stands beside its own remark.
TextCell countPosition(uint8_t channel) {
  return channel < 6 ? TextCell{static_cast<uint8_t>(1 + channel), 36}
                     : TextCell{static_cast<uint8_t>(channel - 5), 74};
}

// The order matters: templates overwrite whole rows, including the value cells, so every value and
// hint has to follow its template. The channel count is capped at channelCount before it indexes
// the states.
void drawStatusPanel(ScreenState& screen, ComparisonScreenState& state, const PanelContents& contents) {
  const uint8_t channels = std::min<uint8_t>(contents.channels, static_cast<uint8_t>(matching::channelCount));
  writeAt(screen, versionCell, colourLightBlue, textBytes("v6.1"));

  writeText(screen, boxTopRow, boxColumn, colourGrey, boxTop.view());
  for (uint8_t row = boxTopRow + 1; row < boxBottomRow; ++row) writeText(screen, row, boxColumn, colourGrey, boxMiddle.view());
  writeText(screen, boxBottomRow, boxColumn, colourGrey, boxBottom.view());
  for (uint8_t i = 0; i < channels; ++i) {
    const uint16_t count = contents.states[i].coincidenceCount;
    // Grey marks a channel without a coincidence so far; writeChannelCount later rewrites the cell
    // in white.
    writeCountIn(screen, i, count, count == 0 ? colourGrey : colourWhite);
  }
  // The second limit guards against a remarks span shorter than the channel count; the remaining
  // cells stay blank.
  for (uint8_t i = 0; i < channels && i < contents.remarks.size(); ++i) {
    writeAt(screen, remarkCell(i), colourWhite, contents.remarks[i]);
  }

  for (std::size_t k = 0; k < panelLines.size(); ++k) {
    writeText(screen, static_cast<uint8_t>(panelLinesFirstRow + k), panelLinesColumn, colourGrey, panelLines[k].view());
  }
  const matching::RunSettings& settings = contents.settings;
  writeThreshold(screen, settings.threshold);
  writeInputVolume(screen, settings.inputVolume);
  writeOutputVolume(screen, settings.outputVolume);

  writeSwitch(screen, PanelSwitch::vertSync, state.diagrams.vertSync != 0);
  writeSwitch(screen, PanelSwitch::scrolling, settings.scrollDiagrams != 0);
  writeSwitch(screen, PanelSwitch::checkFiles, settings.checkFiles != 0);
  writeSwitch(screen, PanelSwitch::autoExit, settings.autoExit != 0);
  writeLength(screen, settings.durationBlocks);
  writeAt(screen, sourceCell, colourWhite, textBytes(sourceName(settings.signalSource)));

  // Needs the templates in place, since it only replaces single characters between their braces.
  for (const KeyHint& hint : keyHints) writeText(screen, hint.row, hint.column, colourYellow, hintBytes(hint.text));

  writeAt(screen, startTimeCell, colourWhite, contents.startStamp.subspan(stampTime, timeLength));
  writeAt(screen, startDateCell, colourWhite, contents.startStamp.subspan(stampDate, dateLength));
  // The stamp has to be renewed before the next line reads it. The test is needed because calling
  // an empty std::function throws.
  if (contents.stampNow) contents.stampNow();
  writeNowLine(screen, contents.nowStamp, NowRedraw::timeDate);

  // Back to the unknown values, so the next refresh cannot take the new panel's Now line for
  // already up to date.
  state.nowShown = NowShown{};
  if (contents.restartDcEstimate) contents.restartDcEstimate();
}

// Blanking first also clears pixels that drawStatusPanel does not cover, since that function
// writes only its own cells.
void refreshStatusPanel(ScreenState& screen, ComparisonScreenState& state, const PanelContents& contents) {
  platform::Machine& machine = *screen.devices.machine;
  platform::Vga& vga = *screen.devices.vga;
  setMapMask(machine, allPlanes);
  setBitMask(machine, allBits);
  // With all planes and bits enabled, one zero byte blanks eight pixels. The loop ends before the
  // first byte of row 143, where the diagrams begin.
  for (uint16_t offset = 0; offset < panelMemoryRows * bytesPerPixelRow; ++offset) {
    vga.readMemory(offset);
    vga.writeMemory(offset, 0);
  }
  drawStatusPanel(screen, state, contents);
}

// Writes white whatever the count; only the full panel draw shows a zero in grey.
void writeChannelCount(ScreenState& screen, uint8_t channel, uint16_t count) {
  writeCountIn(screen, channel, count, colourWhite);
}

void writeThreshold(ScreenState& screen, uint8_t threshold) {
  writeNumberSpace(screen, thresholdCell.row, thresholdCell.column, colourWhite, threshold, valueWidth);
}

void writeInputVolume(ScreenState& screen, uint8_t volume) {
  writeNumberSpace(screen, inputVolumeCell.row, inputVolumeCell.column, colourWhite, volume, valueWidth);
}

void writeOutputVolume(ScreenState& screen, uint8_t volume) {
  writeNumberSpace(screen, outputVolumeCell.row, outputVolumeCell.column, colourWhite, volume, valueWidth);
}

void writeLength(ScreenState& screen, uint16_t durationBlocks) {
  writeAt(screen, lengthCell, colourWhite, textBytes(lengthText(durationBlocks)));
}

void writeSourceCell(ScreenState& screen, uint8_t signalSource) {
  writeAt(screen, sourceCell, colourWhite, textBytes(sourceCellText(signalSource)));
}

void writeSwitch(ScreenState& screen, PanelSwitch which, bool on) {
  writeAt(screen, switchCell(which), colourWhite, textBytes(switchText(on)));
}

void writePerformance(ScreenState& screen, uint16_t percent) {
  // The colour follows the measured value, while the digits come from shownPercent: 99 is light
  // red, 100 is white.
  const uint8_t attribute = percent < realTimePercent ? colourLightRed : colourWhite;
  writeNumberSpace(screen, performanceCell.row, performanceCell.column, attribute, matching::shownPercent(percent),
                   performanceWidth);
}

// Each case copies a slice of the stamp to the matching column. The two shorter ones leave
// everything to their left as it was, so they suit only a change that has not carried further:
// from 10:12:59 to 10:13:00 the minutes case is needed, which writes "13:00" from column 14.
void writeNowLine(ScreenState& screen, std::span<const uint8_t, stampLength> nowStamp, NowRedraw redraw) {
  switch (redraw) {
    case NowRedraw::seconds:
      writeAt(screen, nowSecondsCell, colourWhite, nowStamp.subspan(stampSeconds, secondsLength));
      break;
    case NowRedraw::minutes:
      writeAt(screen, nowMinutesCell, colourWhite, nowStamp.subspan(stampMinutes, minutesLength));
      break;
    case NowRedraw::timeDate:
      // Date and time are written separately, so the bar between them remains the template's.
      writeAt(screen, nowDateCell, colourWhite, nowStamp.subspan(stampDate, dateLength));
      writeAt(screen, nowTimeCell, colourWhite, nowStamp.subspan(stampTime, timeLength));
      break;
  }
}

}  // namespace screen
