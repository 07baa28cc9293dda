/*
 * Builds the program's starting state around the given PC, with no pattern marking limit for MMX
 * yet.
 */
#include "control/program.hpp"

namespace control {

Program makeProgram(platform::Pc& pc) {
  // Returned as a temporary, the record is constructed directly in the caller's object, without a
  // copy.
  return Program{
      .pc = pc,
      .settings = {},
      .card = {},
      .screen = screen::makeScreenState(screen::devicesOf(pc)),
      .keyboardMode = screen::KeyboardMode::lat,
      .catalogue = storage::makePatternCatalogue(false),
      .manager = {},
      .hasMmx = 0,
      .performance = {},
      .measureStart = 0,
      .conditioning = {},
      .correlation = {},
      .pseudoRandom = {},
      .comparison = {},
      .takenOver = TakeOver::nothing,
      .ending = {},
  };
}

}  // namespace control
