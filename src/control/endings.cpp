#include "control/endings.hpp"

#include "control/system_timer.hpp"
#include "screen/colours.hpp"
#include "screen/keyboard.hpp"
#include "screen/mouse_handler.hpp"
#include "screen/text_output.hpp"
#include "soundcard/card_interrupts.hpp"
#include "soundcard/mixer.hpp"
#include "soundcard/streaming.hpp"

namespace control {

namespace {

constexpr uint8_t attributeLightRed = screen::colourLightRed;
constexpr uint8_t attributeWhite = screen::colourWhite;
constexpr uint8_t attributeGrey = screen::colourGrey;

void haltCard(Program& program) { soundcard::haltCardActivity(program.pc.machine(), program.card); }

}  // namespace

void quitProgram(Program& program, uint8_t returnCode) {
  // removeMouseHandler does nothing without a mouse.
  screen::removeMouseHandler(program.screen);
  screen::flushKeyboard(program.screen);
  program.pc.machine().terminate(returnCode);
}

void restoreCardVector(Program& program) { soundcard::restoreCardVector(program.pc.machine(), program.card); }

void restoreAndQuit(Program& program) {
  // Writing back a copy that was never taken would set all 67 registers to 0; before the save nothing of the
  // mixer or the vector has been changed.
  if (program.takenOver == TakeOver::cardSaved) {
    soundcard::restoreMixerRegisters(program.pc.machine(), program.card.config, program.card.savedMixer);
    restoreCardVector(program);
  }
  quitProgram(program, normalReturnCode);
}

void fatalFileError(Program& program) {
  if (program.ending.fatalErrorRunning != 0) restoreAndQuit(program);
  program.ending.fatalErrorRunning = 1;
  program.ending.messageWaiting = 1;
  haltCard(program);
  restoreSystemTimer(program.pc.machine());
  screen::enterTextScreen(program.screen);
  screen::writeMessageLine(program.screen, 12, 12, attributeLightRed, fileErrorMessage);
  screen::writeMessageLine(program.screen, 14, 33, attributeWhite, pressAnyKey);
  // Under the host's close request no key will come; the message stays on the screen that the host shows.
  if (program.ending.closing == 0) screen::waitAnyKeyOrClick(program.screen);
  restoreAndQuit(program);
}

void userExit(Program& program) {
  haltCard(program);
  screen::enterTextScreen(program.screen);
  screen::writeText(program.screen, 20, 0, attributeGrey, userExitMessage);
  restoreAndQuit(program);
}

}  // namespace control
