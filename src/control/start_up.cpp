#include "control/start_up.hpp"

#include <algorithm>

#include "control/endings.hpp"
#include "control/performance_test.hpp"
#include "control/run_settings.hpp"
#include "platform/pc/pc.hpp"
#include "screen/colours.hpp"
#include "screen/keyboard.hpp"
#include "screen/mouse_handler.hpp"
#include "screen/text_output.hpp"
#include "soundcard/card_buffers.hpp"
#include "soundcard/card_interrupts.hpp"
#include "soundcard/card_probe.hpp"
#include "soundcard/dsp.hpp"
#include "soundcard/mixer.hpp"
#include "soundcard/streaming.hpp"
#include "storage/pattern_catalogue.hpp"

namespace control {

namespace {

constexpr uint8_t attributeBrightWhite = 0x0F;
constexpr uint8_t attributeGrey = 0x07;
constexpr uint8_t mmxPresent = 1;

void writeBanner(const screen::ScreenState& screen) {
  screen::writeText(screen, 1, 21, attributeBrightWhite, productName);
  screen::writeText(screen, 1, 28, attributeGrey, "  ");
  screen::writeText(screen, 1, 30, attributeGrey, productVersion);
  screen::writeText(screen, 2, 0, attributeGrey, makerLine);
  screen::writeText(screen, 3, 2, attributeGrey, cardRequirement);
}

std::string_view presence(bool present) { return present ? "Present" : "Not Present"; }

// Step 1: the driver's reset answers with a nonzero status when a mouse is there.
void detectMouse(Program& program) {
  screen::printDollarText(program.screen, 6, 1, "Detect:         Mouse = ");
  const bool present = program.pc.mouse().reset().status != 0;
  program.screen.mousePresent = present ? screen::mouseFound : 0;
  screen::printDollarText(program.screen, presence(present));
}

// Step 2: no CPUID (the ID flag cannot be flipped) means no MMX; otherwise feature bit 23 of function 1.
void detectMmx(Program& program) {
  screen::printDollarText(program.screen, 7, 11, "MMX support = ");
  const platform::CpuIdentity& cpu = program.pc.machine().cpu();
  const bool mmx = cpu.hasCpuid && (cpu.featureFlags & platform::cpuidMmxBit) != 0;
  program.hasMmx = mmx ? mmxPresent : 0;
  program.catalogue.markLimit = storage::markLimitFor(mmx);
  screen::printDollarText(program.screen, presence(mmx));
}

void writeContactLines(const screen::ScreenState& screen) {
  screen::writeText(screen, 20, 5, attributeGrey, contactWebLine);
  screen::writeText(screen, 21, 39, attributeGrey, contactMailLine);
  screen::writeText(screen, 24, 15, attributeBrightWhite, promptRequest);
  screen::parkTextCursor(screen);
}

// The ending when an ordered pattern, or any marked pattern for /i, is missing: the card's vector and the
// mixer copy are already taken, so it goes through restoreAndQuit.
[[noreturn]] void endOrderedPatternsMissing(Program& program) {
  program.ending.messageWaiting = 1;
  screen::clearTextScreen(program.screen);
  screen::writeMessageLine(program.screen, 12, 20, attributeGrey, orderedMissing);
  screen::writeMessageLine(program.screen, 13, 21, attributeGrey, orderedAdvice);
  screen::waitAnyKeyOrClick(program.screen);
  restoreAndQuit(program);
}

void readCatalogue(Program& program) {
  for (unsigned n = 1; n <= storage::patternCount; ++n) {
    storage::loadPatternSlot(program.pc.dos(), program.catalogue, static_cast<uint8_t>(n));
  }
}

// Step 10: the ordered patterns replace the default marking, in command-line order and under the same limit.
void applyOrderedPatterns(Program& program) {
  matching::RunSettings& settings = program.settings;
  if (settings.orderedCount == 0) return;
  program.catalogue.marked = storage::PatternBits{};
  for (uint8_t i = 0; i < settings.orderedCount; ++i) {
    if (!storage::loadPatternSlot(program.pc.dos(), program.catalogue, settings.orderedPatterns[i])) {
      endOrderedPatternsMissing(program);
    }
  }
  settings.orderedCount = 0;
}

uint8_t lowestMarked(const storage::PatternCatalogue& catalogue) {
  for (unsigned n = 1; n <= storage::patternCount; ++n) {
    if (storage::isMarked(catalogue, static_cast<uint8_t>(n))) return static_cast<uint8_t>(n);
  }
  return 0;
}

// Step 11: without MMX one pattern is compared, the lowest-numbered marked one.
void keepOneMarked(Program& program) {
  const uint8_t lowest = lowestMarked(program.catalogue);
  if (lowest == 0) return;
  program.catalogue.marked = storage::PatternBits{};
  storage::setMarked(program.catalogue, lowest);
}

// Step 12: the table starts at the lowest marked pattern, so that it is seen, but no later than 244.
void placeTable(Program& program) {
  const uint8_t lowest = lowestMarked(program.catalogue);
  if (lowest != 0) program.manager.tableTop = std::min<uint8_t>(lowest, 244);
}

uint16_t tickCount(Program& program) { return static_cast<uint16_t>(program.pc.bios().readTickCount().ticks); }

// The prompt ends as soon as a key waits in the BIOS buffer (left there) or a left click has cleared the flag.
bool promptAnswered(Program& program) {
  return program.screen.waitingForClick == 0 || program.pc.bios().checkKeystroke().has_value();
}

// Waits `ticks` BIOS ticks; true when the user reacted first. The elapsed ticks are counted as a 16-bit
// difference, which also holds across the low word's wrap and cannot miss its moment.
bool waitTicksForAnswer(Program& program, uint16_t ticks) {
  const uint16_t start = tickCount(program);
  while (static_cast<uint16_t>(tickCount(program) - start) < ticks) {
    if (promptAnswered(program)) return true;
    program.pc.machine().inputWanted();
    program.pc.machine().idle();
  }
  return promptAnswered(program);
}

bool playPromptForAnswer(Program& program) {
  soundcard::startVoicePrompt(program.pc.machine(), program.card);
  while (program.card.transferDone == 0) {
    if (promptAnswered(program)) return true;
    program.pc.machine().inputWanted();
    program.pc.machine().idle();
  }
  return promptAnswered(program);
}

// Step 15: 2 s of quiet, then the prompt, 4 s, the prompt again ... until a key or a click. A prompt still
// playing is cut off by the DSP reset of the manager's build.
void runVoicePrompt(Program& program) {
  // The request has stood on the screen since the hardware report; the host hears of it as the wait begins.
  program.pc.machine().messageShown(promptRequest);
  program.screen.waitingForClick = 1;
  if (!waitTicksForAnswer(program, promptFirstWaitTicks)) {
    while (!playPromptForAnswer(program) && !waitTicksForAnswer(program, promptRepeatWaitTicks)) {
    }
  }
  program.screen.waitingForClick = 0;
}

void applyMixer(Program& program) {
  const matching::RunSettings& settings = program.settings;
  soundcard::applyMixerSettings(program.pc.machine(), program.card.config, settings.signalSource,
                                settings.inputVolume, settings.outputVolume);
}

}  // namespace

void enterProgram(Program& program, std::string_view commandTail) {
  const std::string_view tail = commandTail.substr(0, std::min(commandTail.size(), commandTailCapacity));
  screen::enterTextScreen(program.screen);
  writeBanner(program.screen);
  if (!parseCommandLine(tail, program.settings)) {
    screen::printDollarText(program.screen, 5, 0, UsageText);
    quitProgram(program, normalReturnCode);
  }
}

NextScreen startUp(Program& program) {
  platform::Machine& machine = program.pc.machine();
  soundcard::CardState& card = program.card;
  detectMouse(program);
  detectMmx(program);
  if (!soundcard::probeCard(machine, program.screen, card.config)) quitProgram(program, normalReturnCode);
  // The DOS program carried its buffers in its own image; here they are placed once in conventional memory,
  // which a fresh machine always has room for.
  if (!soundcard::placeCardBuffers(machine.memory(), card.buffers)) quitProgram(program, normalReturnCode);
  writeContactLines(program.screen);

  soundcard::saveCardVector(machine, card);
  soundcard::saveMixerRegisters(machine, card.config, card.savedMixer);
  program.takenOver = TakeOver::cardSaved;
  if (program.screen.mousePresent != 0) {
    screen::installMouseHandler(program.screen, screen::MouseLinks{.pendingEvent = &card.pendingEvent,
                                                                   .signalSource = &program.settings.signalSource});
  }
  // It usually exists already; the failure is of no interest.
  program.pc.dos().makeDirectory("patterns");
  readCatalogue(program);
  applyOrderedPatterns(program);
  if (program.hasMmx == 0) keepOneMarked(program);
  placeTable(program);

  if (program.settings.compareImmediately != 0) {
    if (storage::countMarked(program.catalogue) == 0) endOrderedPatternsMissing(program);
    measureAllLengths(program);
    soundcard::resetDsp(machine, card.config);
    applyMixer(program);
    screen::enterGraphicsScreen(program.screen);
    return NextScreen::comparison;
  }

  screen::flushKeyboard(program.screen);
  applyMixer(program);
  // The live input is not heard while the prompt speaks.
  soundcard::writeMixer(machine, card.config, soundcard::mixerOutputSwitches, 0);
  runVoicePrompt(program);
  measureAllLengths(program);
  // The key that ended the prompt is not for the manager.
  screen::flushKeyboard(program.screen);
  return NextScreen::managerFull;
}

}  // namespace control
