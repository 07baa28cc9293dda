/*
 * Turns one key into a change of the run's settings and shows the new value in the panel.
 * handleComparisonKey splits on the character: 0 sends the key to handleExtendedKey, which goes by
 * scan code. The step helpers work on references into the settings, so the next block's levels and
 * coincidences are handled with the new values. The returned KeyOutcome tells the turn whether to
 * go on, to skip the performance figure or to leave.
 */
#include "matching/comparison_keys.hpp"

#include "matching/comparison_endings.hpp"
#include "matching/comparison_panel.hpp"
#include "matching/match_level.hpp"
#include "screen/comparison_screen_panel.hpp"
#include "soundcard/mixer.hpp"
#include "storage/screenshot.hpp"

namespace matching {

namespace {

constexpr uint8_t maxVolume = 31;
constexpr uint8_t escapeCharacter = 27;
constexpr uint8_t signalSources = 3;

// Sends the source and both volumes together from the settings, so a changed value must be stored
// before the call.
void applyMixer(ComparisonContext& context) {
  const RunSettings& s = context.settings;
  soundcard::applyMixerSettings(context.pc.machine(), context.card.config, s.signalSource, s.inputVolume,
                                s.outputVolume);
}

// 48 -> 60 -> 72 -> 48 blocks: 2.0, 2.5, 3.0 s. The correlation and the levels use the new length from the
// next block on.
uint16_t nextLength(uint16_t durationBlocks) {
  return durationBlocks == 48 ? 60 : durationBlocks == 60 ? 72 : 48;
}

void toggle(uint8_t& flag) { flag = flag != 0 ? 0 : 1; }

void stepVolume(ComparisonContext& context, uint8_t& volume, int direction,
                void (*show)(screen::ScreenState&, uint8_t)) {
  // At the limit the key does nothing at all. The check also keeps the uint8_t from wrapping: 0 -
  // 1 would be stored as 255.
  if (direction > 0 ? volume >= maxVolume : volume == 0) return;
  volume = static_cast<uint8_t>(volume + direction);
  applyMixer(context);
  show(context.screen, volume);
}

// Allows 0 to maxMatchLevel. At 0 no level lies below the threshold, so a channel counts at most
// one more coincidence and then stays in it until the threshold is raised above its level.
void stepThreshold(ComparisonContext& context, int direction) {
  uint8_t& threshold = context.settings.threshold;
  if (direction > 0 ? threshold >= maxMatchLevel : threshold == 0) return;
  threshold = static_cast<uint8_t>(threshold + direction);
  screen::writeThreshold(context.screen, threshold);
}

KeyOutcome handleExtendedKey(ComparisonContext& context, uint8_t scanCode) {
  switch (scanCode) {
    case screen::scan_code::up: stepThreshold(context, +1); break;
    case screen::scan_code::down: stepThreshold(context, -1); break;
    case screen::scan_code::f5: screen::refreshStatusPanel(context.screen, context.state.screen, panelContents(context)); break;
    case screen::scan_code::f6: {
      const storage::ScreenshotView view{storage::ShownScreen::comparison, context.state.screen.diagrams.scrollPosition};
      if (!storage::saveScreenshot(context.pc.dos(), context.pc.video(), view)) failFileOperation(context);
      // Reported apart from done because the file write would inflate this turn's measured time.
      return KeyOutcome::screenshot;
    }
    default: break;
  }
  return KeyOutcome::done;
}

}  // namespace

KeyOutcome handleComparisonKey(ComparisonContext& context, screen::Key key) {
  if (key.character == 0) return handleExtendedKey(context, key.scanCode);
  RunSettings& settings = context.settings;
  screen::ScreenState& screen = context.screen;
  switch (key.character) {
    case '>': case '.': stepVolume(context, settings.inputVolume, +1, screen::writeInputVolume); break;
    case '<': case ',': stepVolume(context, settings.inputVolume, -1, screen::writeInputVolume); break;
    case ']': case '}': stepVolume(context, settings.outputVolume, +1, screen::writeOutputVolume); break;
    case '[': case '{': stepVolume(context, settings.outputVolume, -1, screen::writeOutputVolume); break;
    case 'S': case 's':
      // Runs 0, 1, 2 and back to 0.
      settings.signalSource = static_cast<uint8_t>((settings.signalSource + 1) % signalSources);
      screen::writeSourceCell(screen, settings.signalSource);
      applyMixer(context);
      break;
    case 'L': case 'l':
      settings.durationBlocks = nextLength(settings.durationBlocks);
      screen::writeLength(screen, settings.durationBlocks);
      break;
    case 'C': case 'c':
      toggle(settings.checkFiles);
      screen::writeSwitch(screen, screen::PanelSwitch::checkFiles, settings.checkFiles != 0);
      break;
    case 'A': case 'a':
      toggle(settings.autoExit);
      screen::writeSwitch(screen, screen::PanelSwitch::autoExit, settings.autoExit != 0);
      break;
    case 'G': case 'g':
      toggle(settings.scrollDiagrams);
      screen::writeSwitch(screen, screen::PanelSwitch::scrolling, settings.scrollDiagrams != 0);
      break;
    case 'V': case 'v': {
      // Kept with the diagrams, not in the settings: startComparison sets it anew, so a change
      // here lasts for this run only.
      uint8_t& vertSync = context.state.screen.diagrams.vertSync;
      toggle(vertSync);
      screen::writeSwitch(screen, screen::PanelSwitch::vertSync, vertSync != 0);
      break;
    }
    case escapeCharacter: return KeyOutcome::leave;
    default: break;
  }
  return KeyOutcome::done;
}

}  // namespace matching
