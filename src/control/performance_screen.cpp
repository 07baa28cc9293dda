/*
 * Builds the performance screen in text and then waits on it. The current length is measured
 * before the figures are drawn, since drawThisComputer reads the table in program.performance. The
 * frame goes down first and the other functions write over it: row labels, reference figures, this
 * computer's figures and the white heading all land inside cells that the frame has drawn. The
 * final loop goes round again only for F6, after saving a screenshot; another key or a click ends
 * it.
 */
#include "control/performance_screen.hpp"

#include <array>
#include <optional>

#include "control/endings.hpp"
#include "control/performance_test.hpp"
#include "matching/real_time_percent.hpp"
#include "control/screen_lines.hpp"
#include "screen/colours.hpp"
#include "screen/keyboard.hpp"
#include "screen/numbers.hpp"
#include "screen/pointer.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"
#include "storage/screenshot.hpp"

namespace control {

namespace {

// Each frame line is 64 characters wide and starts at column 8, so the borders stand at columns 8,
// 28, 36, 47, 59 and 71. The column constants below depend on these widths and must change with
// them.
constexpr ScreenLine frameTop = screen::textLine(u8"┌───────────────────┬───────┬──────────┬───────────┬───────────┐");
constexpr ScreenLine frameHeader1 = screen::textLine(u8"│     Comparison    │Pentium│   Duron  │   Athlon  │   This    │");
constexpr ScreenLine frameHeader2 = screen::textLine(u8"│         of        │133 Mhz│  600 Mhz │  1130 Mhz │ Computer  │");
constexpr ScreenLine frameSeparator = screen::textLine(u8"├───────────────────┼───────┼──────────┼───────────┼───────────┤");
// This one line serves all 12 rows. Its "One" ends at column 17, where the row labels end too, and
// its percent signs stand at columns 34, 44 and 56. The last cell has none, because it may hold a
// message instead.
constexpr ScreenLine frameRow = screen::textLine(u8"│      One patterns │     % │       %  │        %  │           │");
constexpr ScreenLine frameBottom = screen::textLine(u8"└───────────────────┴───────┴──────────┴───────────┴───────────┘");
// The English explanation, rows 34..39; the Russian one, rows 41..45.
constexpr auto explanationEnglish = std::to_array<ScreenLine>({
    screen::textLine(u8"The test shows the real computers performance in % of needed.  The lowest"),
    screen::textLine(u8"acceptable performance is considered as 100% (real time). WHEN THE PERFORMANCE"),
    screen::textLine(u8"VALUE IS < 100 % COMPARISON RESULT WILL BE UNRELIABLE. The performance of the"),
    screen::textLine(u8"comparison calculations can be considerably reduced by any active application,"),
    screen::textLine(u8"therefore it is very important to close all applications and disable screen"),
    screen::textLine(u8"savers before the comparison start."),
});
// The five lines fill rows 41..45 and leave row 46 empty above the bottom line.
constexpr auto explanationRussian = std::to_array<ScreenLine>({
    screen::textLine(u8"Тест показывает производительность компьютера в % от необходимой для разного"),
    screen::textLine(u8"числа сравниваемых эталонов. Она должна быть более 100% (реальное время). ЕСЛИ"),
    screen::textLine(u8"ПРОИЗВОДИТЕЛЬНОСТЬ МЕНЕЕ 100% - РЕЗУЛЬТАТЫ СРАВНЕНИЯ БУДУТ НЕ ВЕРНЫ. Произво-"),
    screen::textLine(u8"дительность могут значительно уменьшить параллельно работающие приложения."),
    screen::textLine(u8"Поэтому важно закрыть их, а также отключить screen saver, до начала сравнения."),
});

constexpr uint8_t frameColumn = 8;
constexpr uint8_t firstFigureRow = 9;  // the row of one pattern; k patterns stand at row 7 + 2k
constexpr uint8_t rowLabelColumn = 12;
constexpr uint8_t pentiumColumn = 30;
constexpr uint8_t duronColumn = 39;
constexpr uint8_t athlonColumn = 51;
constexpr uint8_t thisComputerColumn = 62;
constexpr uint8_t thisComputerPercentColumn = 67;
constexpr uint8_t mmxRequestColumn = 60;
constexpr uint8_t bottomRow = 47;
constexpr uint8_t singleHorizontalLine = 0xC4;

// The labels of the rows for 2..12 patterns, written over the frame's "   One" at column 12.
constexpr std::array<std::string_view, 11> rowLabels{"   Two", " Three", "  Four", "  Five", "   Six", " Seven",
                                                     " Eight", "  Nine", "   Ten", "Eleven", "Twelve"};

// One pattern gives row 9, two give row 11 and twelve give 9 + 2 * 11 = 31, just above the frame's
// bottom line at row 32.
constexpr uint8_t figureRow(uint8_t patterns) { return static_cast<uint8_t>(firstFigureRow + 2 * (patterns - 1)); }

// Every value other than 48 and 60 reads as 3.0, the same fallback as performanceRowIndex, so the
// length shown matches the row of figures chosen.
std::string_view lengthText(uint16_t durationBlocks) {
  return durationBlocks == 48 ? "2.0" : durationBlocks == 60 ? "2.5" : "3.0";
}

void writeLine(const screen::ScreenState& screen, uint8_t row, uint8_t column, uint8_t colour, const ScreenLine& line) {
  screen::writeText(screen, row, column, colour, line.view());
}

void writeFigure(screen::ScreenState& screen, uint8_t row, uint8_t column, uint8_t colour, uint16_t value) {
  screen::writeNumberSpace(screen, row, column, colour, value, 4);
}

void drawFrame(const screen::ScreenState& screen) {
  writeLine(screen, 5, frameColumn, screen::colourGrey, frameTop);
  writeLine(screen, 6, frameColumn, screen::colourGrey, frameHeader1);
  writeLine(screen, 7, frameColumn, screen::colourGrey, frameHeader2);
  for (uint8_t patterns = 1; patterns <= performanceColumns; ++patterns) {
    // The separator belongs above its figure row: the first, at row 8, closes the heading and the
    // last is at row 30.
    writeLine(screen, static_cast<uint8_t>(figureRow(patterns) - 1), frameColumn, screen::colourGrey, frameSeparator);
    writeLine(screen, figureRow(patterns), frameColumn, screen::colourGrey, frameRow);
  }
  writeLine(screen, 32, frameColumn, screen::colourGrey, frameBottom);
  // Both texts are 11 characters long, exactly the inside of the last cell (columns 60..70), so
  // they turn the heading white without touching the borders.
  screen::writeText(screen, 6, 60, screen::colourWhite, "   This    ");
  screen::writeText(screen, 7, 60, screen::colourWhite, " Computer  ");
  for (uint8_t patterns = 2; patterns <= performanceColumns; ++patterns) {
    // The labels start with two patterns, hence the index less 2: "Twelve" is entry 10. Each is
    // padded to six characters to cover the frame's "One" completely.
    screen::writeText(screen, figureRow(patterns), rowLabelColumn, screen::colourGrey, rowLabels[patterns - 2]);
  }
  // "One patterns" reads "One pattern".
  screen::writeText(screen, firstFigureRow, 26, screen::colourGrey, " ");
}

void drawReferenceColumns(screen::ScreenState& screen, uint16_t durationBlocks) {
  const std::size_t row = performanceRowIndex(durationBlocks);
  for (uint8_t patterns = 2; patterns <= performanceColumns; ++patterns) {
    // Only the figure for one pattern is shown for this processor. The five dashes cover columns
    // 30..34 and so also hide the frame's percent sign.
    screen::writeText(screen, figureRow(patterns), pentiumColumn, screen::colourGrey, "-----");
  }
  screen::writeNumberSpace(screen, firstFigureRow, pentiumColumn, screen::colourGrey,
                           referenceTable.pentium.rows[row][0], 3);
  for (uint8_t patterns = 1; patterns <= performanceColumns; ++patterns) {
    writeFigure(screen, figureRow(patterns), duronColumn, screen::colourGrey,
                referenceTable.duron.rows[row][patterns - 1]);
    writeFigure(screen, figureRow(patterns), athlonColumn, screen::colourGrey,
                referenceTable.athlon.rows[row][patterns - 1]);
  }
}

void drawThisComputer(Program& program) {
  screen::ScreenState& screen = program.screen;
  const PerformanceRow& row = performanceRow(program.performance, program.settings.durationBlocks);
  // Without MMX only the figure for one pattern is shown and rows 2..12 get the message. With MMX
  // this is 12, so the second loop would start at 13 and does not run.
  const uint8_t measured = program.hasMmx != 0 ? performanceColumns : 1;
  for (uint8_t patterns = 1; patterns <= measured; ++patterns) {
    // The stored figure passes through shownPercent on its way to the screen, while the reference
    // figures are written as they stand in their table.
    writeFigure(screen, figureRow(patterns), thisComputerColumn, screen::colourWhite,
                matching::shownPercent(row[patterns - 1]));
    // The percent sign is written here, as the frame row has none in this column.
    screen::writeText(screen, figureRow(patterns), thisComputerPercentColumn, screen::colourWhite, "%");
  }
  for (uint8_t patterns = static_cast<uint8_t>(measured + 1); patterns <= performanceColumns; ++patterns) {
    // The message is 11 characters long and fills the cell from border to border, columns 60..70.
    screen::writeText(screen, figureRow(patterns), mmxRequestColumn, screen::colourWhite, "MMX request");
  }
}

void drawExplanations(const screen::ScreenState& screen) {
  for (std::size_t i = 0; i < explanationEnglish.size(); ++i) {
    // The first line of each paragraph is indented by one column. A longer text would run into the
    // separator at row 40.
    writeLine(screen, static_cast<uint8_t>(34 + i), i == 0 ? 2 : 1, screen::colourLightBlue, explanationEnglish[i]);
  }
  std::array<uint8_t, 50> separator{};
  separator.fill(singleHorizontalLine);
  // The 50 characters take columns 15..64, between the English text and the Russian one.
  screen::writeText(screen, 40, 15, screen::colourGrey, separator);
  for (std::size_t i = 0; i < explanationRussian.size(); ++i) {
    writeLine(screen, static_cast<uint8_t>(41 + i), i == 0 ? 2 : 1, screen::colourLightBlue, explanationRussian[i]);
  }
}

void drawBottomLine(const screen::ScreenState& screen) {
  screen::writeText(screen, bottomRow, 63, screen::colourGrey, "Screenshot: {F6}");
  // "Screenshot: " has 12 characters, so the brace is at column 75 and the yellow F6 falls on the
  // two characters after it.
  screen::writeText(screen, bottomRow, 76, screen::colourYellow, "F6");
  screen::writeText(screen, bottomRow, 33, screen::colourWhite, "Press any key");
}

// The notice is put up before the save, so it is visible while the file is written, and blanks of
// the same length take it away. If the save fails, fatalFileError is called with the notice still
// showing.
void saveScreenshotShowingNotice(Program& program) {
  const storage::NoticeCell cell = storage::performanceNoticeCell;
  screen::writeText(program.screen, cell.row, cell.column, screen::colourWhite, storage::screenshotNotice);
  const bool saved = storage::saveScreenshot(program.pc.dos(), program.pc.video(),
                                             storage::ScreenshotView{.screen = storage::ShownScreen::performanceTest});
  if (!saved) fatalFileError(program);
  const std::array<uint8_t, storage::screenshotNotice.size()> blanks = [] {
    std::array<uint8_t, storage::screenshotNotice.size()> text{};
    text.fill(' ');
    return text;
  }();
  screen::writeText(program.screen, cell.row, cell.column, screen::colourGrey, blanks);
}

// Function keys have no character, so the scan code counts only when the character is 0.
bool isF6(const screen::Key& key) { return key.character == 0 && key.scanCode == screen::scan_code::f6; }

}  // namespace


void showPerformanceScreen(Program& program) {
  screen::ScreenState& screen = program.screen;
  screen::hidePointer(screen);
  screen::clearVideoMemory(screen);
  writeScreenTitle(screen);
  // This must come before drawThisComputer, which would otherwise show the figures of an earlier
  // measurement.
  measurePerformance(program);
  const uint16_t durationBlocks = program.settings.durationBlocks;
  screen::writeText(screen, 2, 34, screen::colourWhite, "PERFORMANCE");
  screen::writeText(screen, 3, 23, screen::colourGrey, "for patterns duration = 3.0 seconds");
  // The line above is written with "3.0" at column 47 (23 + 24); the real length replaces it there
  // in white.
  screen::writeText(screen, 3, 47, screen::colourWhite, lengthText(durationBlocks));
  screen::writeText(screen, 4, 20, screen::colourGrey, "(average, without scrolling the diagrams)");
  drawFrame(screen);
  drawReferenceColumns(screen, durationBlocks);
  drawThisComputer(program);
  drawExplanations(screen);
  for (;;) {
    // Drawn on every turn, so anything in it that the notice or its blanks may have covered comes
    // back.
    drawBottomLine(screen);
    const std::optional<screen::Key> key = screen::waitKeyOrClick(screen);
    // A click brings no key, so the empty case is tested before the key is looked at.
    if (!key || !isF6(*key)) break;
    saveScreenshotShowingNotice(program);
  }
}

}  // namespace control
