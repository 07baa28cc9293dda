/*
 * Draws a fixed two-language page on the graphics screen and holds it until a key or click. The
 * texts are constant tables of prepared lines, and one helper writes each table downwards from its
 * first row. The rows are set by hand, so the title, both texts, the separator and the prompt keep
 * clear of each other only as long as the tables keep their lengths. Nothing is put back on
 * return: the page is still on the screen and the pointer still hidden.
 */
#include "control/help_screen.hpp"

#include <array>

#include "control/screen_lines.hpp"
#include "screen/colours.hpp"
#include "screen/keyboard.hpp"
#include "screen/pointer.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"

namespace control {

namespace {

using Line = ScreenLine;

// The English text, rows 6 to 23 (the double blanks inside lines are part of the text).
constexpr auto helpEnglish = std::to_array<Line>({
    screen::textLine(u8"It is possible to create up to 255 sound patterns (PCM,6144 Hz, 3 sec, MONO"),
    screen::textLine(u8"each one).  And up to 12 patterns can simultaneously be compared to signal"),
    screen::textLine(u8"from a Microphone, CD or Linear input of a sound card.  During the signal"),
    screen::textLine(u8"is comparing, the screen show correlation between the input signal and"),
    screen::textLine(u8"appropriate pattern.  After exceeding a preset threshold, the coincidence"),
    screen::textLine(u8"is recorded - time, date and remark of the concurrent pattern are written"),
    screen::textLine(u8"to the listing.lst log file."),
    screen::textLine(u8"Also, it is possible to add a recording check.  Any matched pattern will be"),
    screen::textLine(u8"saved in the CheckXXX subdirectory, for later review.  When a pattern is"),
    screen::textLine(u8"deleted or replaced, the corresponding subdirectory is deleted. In Auto-Exit"),
    screen::textLine(u8"mode, the program will finish with return code (ERRORLEVEL) set to the"),
    screen::textLine(u8"pattern number which was matched, (1..255). Exit from the program by the"),
    screen::textLine(u8"user (e.g. by pressing Esc) always has return code 0 (ERRORLEVEL=0)."),
    screen::textLine(u8"By analysing this return code it is possible to take a decision about"),
    screen::textLine(u8"starting other programs, see readme.txt for more.     The reliability of"),
    screen::textLine(u8"comparison in many respects depends on character of the pattern. Therefore"),
    screen::textLine(u8"read carefully the recommendations regarding the choice of the patterns in"),
    screen::textLine(u8"readme.txt file."),
});
// The Russian text, rows 28 to 42; three lines begin with two blanks of the text itself.
constexpr auto helpRussian = std::to_array<Line>({
    screen::textLine(u8"  Возможно создание до 255 звуковых эталонов (PCM,6144 Гц,3 сек,МОНО каждый)."),
    screen::textLine(u8"До 12-ти из которых одновременно могут сравниваться с входным сигналом от"),
    screen::textLine(u8"микрофона, CD, или линейного входа звуковой карты. При сравнении сигналов на"),
    screen::textLine(u8"экран выводятся графики корреляции (степени \"похожести\") входного сигнала и"),
    screen::textLine(u8"соответствующего эталона. При превышении заданного порога (Threshold) фикси-"),
    screen::textLine(u8"руется совпадение.  Время, дата и ремарка совпавшего эталона записываются в"),
    screen::textLine(u8"файл listing.lst.  При необходимости можно включить также и запись провероч-"),
    screen::textLine(u8"ных-check файлов (для каждого сравниваемого эталона создается своя CheckXXX"),
    screen::textLine(u8"директория). При удалении или перезаписи эталона эта директория уничтожается."),
    screen::textLine(u8"  В режиме Авто-Выхода программа завершается с кодом возврата (ERRORLEVEL),"),
    screen::textLine(u8"равным номеру совпавшего эталона [1..255].  При выходе по инициативе пользо-"),
    screen::textLine(u8"вателя ERRORLEVEL=0. Анализируя этот код возврата можно принимать решения о"),
    screen::textLine(u8"запуске различных программ (см. readme файл)."),
    screen::textLine(u8"  Достоверность сравнения во многом зависит от характера эталона. Поэтому"),
    screen::textLine(u8"внимательно ознакомьтесь с рекомендациями по выбору эталона в readme файле."),
});

// The 18 English lines fill rows 6 to 23. One more line would still fit on row 24, but a second
// would land on the separator in row 25.
constexpr uint8_t englishFirstRow = 6;
// The 15 Russian lines end on row 28 + 14 = 42. The prompt stands on row 45, so the table can grow
// by two lines at most before the prompt overwrites its last one.
constexpr uint8_t russianFirstRow = 28;
// Both texts start here. A line that begins with two blanks of its own therefore shows its first
// letter in column 4.
constexpr uint8_t textColumn = 2;
constexpr uint8_t separatorRow = 25;
constexpr uint8_t separatorColumn = 15;
// Starting at column 15, 50 characters reach column 64.
constexpr std::size_t separatorLength = 50;
// A character code of the CP866 layout, not a pixel pattern: the font's glyph draws the line.
constexpr uint8_t singleHorizontalLine = 0xC4;

// Takes a span, so tables of different lengths share it and the line count follows the table. It
// does not check the last row against the screen or against what stands below, so the caller's
// first row has to leave enough room.
void writeLines(const screen::ScreenState& screen, uint8_t firstRow, std::span<const Line> lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    screen::writeText(screen, static_cast<uint8_t>(firstRow + i), textColumn, screen::colourLightBlue, lines[i].view());
  }
}

}  // namespace

void showHelpScreen(screen::ScreenState& screen) {
  // The page writes only its own character positions, so the former picture has to go first or it
  // would remain around the text.
  screen::clearVideoMemory(screen);
  // It stays hidden until the manager is built again.
  screen::hidePointer(screen);
  writeScreenTitle(screen);
  screen::writeText(screen, 2, 38, screen::colourWhite, "HELP");
  writeLines(screen, englishFirstRow, helpEnglish);
  // Built as 50 equal character codes and passed to writeText directly, without the textLine step
  // that the texts written in the source go through.
  std::array<uint8_t, separatorLength> separator{};
  separator.fill(singleHorizontalLine);
  screen::writeText(screen, separatorRow, separatorColumn, screen::colourGrey, separator);
  writeLines(screen, russianFirstRow, helpRussian);
  // Written last, when the page is complete, since the call below blocks until the reader answers.
  screen::writeText(screen, 45, 33, screen::colourWhite, "Press any key");
  // The key is not otherwise used: F6 gives no screenshot here.
  screen::waitAnyKeyOrClick(screen);
}

}  // namespace control
