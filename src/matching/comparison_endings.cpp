/*
 * Ends the program out of comparison mode. Both functions clear logOpen, so that a close request
 * arriving during the ending cannot add a Finish entry, and both finish in a hook that must not
 * come back; hookReturned aborts if it does, which keeps the [[noreturn]] promise. autoExit
 * switches to failFileOperation when its own log write fails.
 */
#include "matching/comparison_endings.hpp"

#include <array>
#include <cstdlib>

#include "screen/colours.hpp"
#include "screen/numbers.hpp"
#include "screen/text_output.hpp"
#include "soundcard/streaming.hpp"
#include "storage/coincidence_log.hpp"

namespace matching {

namespace {

// The hooks end the program through DOS and do not come back; one that did would be a wiring fault.
[[noreturn]] void hookReturned() { std::abort(); }

void writeThreeDigits(screen::ScreenState& screen, uint8_t row, uint8_t column, uint8_t number) {
  std::array<uint8_t, 3> digits{};
  screen::formatNumberZero(number, 3, digits);
  screen::writeText(screen, row, column, screen::colourWhite, digits);
}

}  // namespace

void failFileOperation(ComparisonContext& context) {
  context.state.logOpen = 0;
  context.hooks.fatalFileError();
  hookReturned();
}

void autoExit(ComparisonContext& context, uint8_t patternNumber) {
  platform::Pc& pc = context.pc;
  screen::ScreenState& screen = context.screen;
  context.hooks.restoreSystemTimer();
  context.state.logOpen = 0;
  if (!storage::writeLogFinish(pc.dos(), pc.bios(), context.state.rowTail)) failFileOperation(context);
  // The card is stopped before its vector is given back, so that it does not interrupt into the
  // old handler.
  soundcard::haltCardActivity(pc.machine(), context.card);
  screen::enterTextScreen(screen);
  screen::writeText(screen, 20, 0, screen::colourGrey, "Coincidence with the Pattern-");
  // Column 29 follows the 29 characters of the text.
  writeThreeDigits(screen, 20, 29, patternNumber);
  screen::writeText(screen, 21, 1, screen::colourGrey, "Auto-Exit with ERRORLEVEL=");
  writeThreeDigits(screen, 21, 27, patternNumber);
  context.hooks.restoreCardVector();
  context.hooks.quitProgram(patternNumber);
  hookReturned();
}

}  // namespace matching
