/*
 * Draws a shaded bar, fills it block by block with a wait after each, then blanks it. Both entries
 * share runProgressBar, where a null callback means that the bar runs through all its steps.
 */
#include "screen/progress_bars.hpp"

#include <array>

#include "platform/bios/bios.hpp"
#include "screen/colours.hpp"
#include "screen/keyboard.hpp"
#include "screen/pointer.hpp"
#include "screen/text_output.hpp"

namespace screen {

namespace {

void waitOneStep(const ScreenState& screen) {
  for (uint8_t attempt = 0; attempt < progressWaitAttempts; ++attempt) {
    if (screen.devices.bios->wait(progressStepMicroseconds)) return;
  }
}

void runProgressBar(const ScreenState& screen, const std::function<bool()>* finished) {
  std::array<uint8_t, progressSteps> shade{};
  shade.fill(characterLightShade);
  hidePointer(screen);
  writeText(screen, progressRow, progressColumn, colourWhite, shade);
  showPointer(screen);

  const std::array<uint8_t, 1> block{characterFullBlock};
  for (uint8_t step = 0; step < progressSteps; ++step) {
    // Asked before each block, so a playback already over fills none, and one that ends during a
    // wait is noticed after that step.
    if (finished != nullptr && (*finished)()) break;
    writeText(screen, progressRow, static_cast<uint8_t>(progressColumn + step), colourWhite, block);
    waitOneStep(screen);
    flushKeyboard(screen);
  }

  // Reached after an early end too, so no shade or block stays behind.
  std::array<uint8_t, progressSteps> blanks{};
  blanks.fill(' ');
  writeText(screen, progressRow, progressColumn, colourGrey, blanks);
}

}  // namespace

void showRecordProgress(const ScreenState& screen) { runProgressBar(screen, nullptr); }

void showPlaybackProgress(const ScreenState& screen, const std::function<bool()>& playbackFinished) {
  // An empty function becomes null, since calling it would throw.
  runProgressBar(screen, playbackFinished ? &playbackFinished : nullptr);
}

}  // namespace screen
