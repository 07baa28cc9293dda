/*
 * Finds the card, fills CardConfig step by step and prints each result as it is obtained. The
 * order matters: the DSP and mixer can be reached only once the base port is known, and the DSP
 * version is checked before the mixer setup is read. The first failed step prints its reason and
 * ends the probe. The check for Virtual DMA Services comes last and does not affect the result.
 */
#include "soundcard/card_probe.hpp"

#include <optional>
#include <string_view>

#include "platform/bios/bios_data_area.hpp"
#include "screen/numbers.hpp"
#include "screen/text_output.hpp"
#include "soundcard/dsp.hpp"
#include "soundcard/mixer.hpp"

namespace soundcard {

namespace {

constexpr uint8_t dspGetVersion = 0xE1;
constexpr uint8_t firstSixteenDspMajor = 4;
constexpr uint8_t attributeBlinkingLightRed = 0x8C;
constexpr uint8_t attributeLightRed = 0x0C;

constexpr std::string_view lineBreak = "\r\n";
constexpr std::string_view notConfigured = "Not Detect - Sound Card was not configured before !";

// The port is stored before the reset because resetDsp takes it from config. On success config
// keeps the port that answered; on failure it is left with the last one tried, 0x280.
bool findCard(platform::Machine& machine, CardConfig& config) {
  for (uint16_t base : probedBasePorts) {
    config.basePort = base;
    if (resetDsp(machine, config)) return true;
  }
  return false;
}

// Takes the place of the value after a label that probeCard has already printed, then ends the
// line.
void reportNotConfigured(const screen::ScreenState& screen) {
  screen::printDollarText(screen, notConfigured);
  screen::printDollarText(screen, lineBreak);
}

// The flag serves this report only: the program never calls Virtual DMA Services, it only advises the user
// to load a memory manager that provides them.
void reportVirtualDmaServices(platform::Machine& machine, const screen::ScreenState& screen) {
  screen::printDollarText(screen, 14, 2, "Virtual DMA Services = ");
  const uint8_t flags = machine.memory().read8(platform::bios_data::physical(platform::bios_data::vdsFlags));
  if ((flags & platform::bios_data::vdsPresentBit) != 0) {
    screen::printDollarText(screen, "Present");
    return;
  }
  screen::printDollarText(screen, "Not Present");
  screen::printDollarText(screen, 15, 1, "WARNING: It is nesesary to include these strings in CONFIG.SYS file:");
  screen::printDollarText(screen, 16, 21, "DEVICE=C:\\path\\HIMEM.SYS");
  screen::printDollarText(screen, 17, 21, "DEVICE=C:\\path\\EMM386.EXE D=48 NOEMS");
  // The first eight cells are "WARNING:", which blinks. On an 80-column screen the next 220 cells,
  // from column 10, are 71 + 80 + 69, enough to cover the rest of the message and both DEVICE
  // lines.
  screen::setTextAttributes(screen, 15, 1, 8, attributeBlinkingLightRed);
  screen::setTextAttributes(screen, 15, 10, 220, attributeLightRed);
}

}  // namespace

void printDspVersion(const screen::ScreenState& screen, const CardConfig& config) {
  screen::printNumber(screen, config.dspMajor, 1);
  screen::printDollarText(screen, ".");
  screen::printNumber(screen, config.dspMinor, 2);
}

// On false, config may be partly filled: a missing IRQ setup, for instance, leaves the port and
// version set but irqLine unchanged. Use it only after true.
bool probeCard(platform::Machine& machine, const screen::ScreenState& screen, CardConfig& config) {
  if (!findCard(machine, config)) {
    screen::printDollarText(screen, lineBreak);
    screen::printDollarText(screen, "*** Failed to reset DSP: Sound Blaster 16 not detected !");
    screen::printDollarText(screen, lineBreak);
    return false;
  }
  // One command yields two bytes, major version first, so the order of the two reads decides which
  // field gets which.
  writeDsp(machine, config, dspGetVersion);
  config.dspMajor = readDsp(machine, config);
  config.dspMinor = readDsp(machine, config);
  // A 3.02 card stops here, while 4.13 goes on; majors above 4 pass as well.
  if (config.dspMajor < firstSixteenDspMajor) {
    screen::printDollarText(screen, lineBreak);
    screen::printDollarText(screen, "*** Sorry, you have early Sound Blaster card (DSP version ");
    printDspVersion(screen, config);
    screen::printDollarText(screen, ")");
    screen::printDollarText(screen, lineBreak);
    screen::printDollarText(screen, "*** Sound Blaster 16 compatible card must have DSP version 4.XX !");
    return false;
  }

  // Every label ends in column 24, so every value starts in column 25.
  screen::printDollarText(screen, 8, 6, "Sound Blaster 16 = Present");
  screen::printDollarText(screen, 9, 11, "DSP version = ");
  printDspVersion(screen, config);
  screen::printDollarText(screen, 10, 10, "Base Address = ");
  screen::printHexNumber(screen, config.basePort, 3);
  screen::printDollarText(screen, "h");

  screen::printDollarText(screen, 11, 19, "IRQ = ");
  const std::optional<IrqSetup> irq = irqFromSetup(readMixer(machine, config, mixerInterruptSetup));
  if (!irq) {
    reportNotConfigured(screen);
    return false;
  }
  config.irqLine = irq->irqLine;
  config.irqVector = irq->irqVector;
  screen::printNumber(screen, config.irqLine, 1);

  screen::printDollarText(screen, 12, 13, "DMA 8-bit = ");
  // One read serves both channels, since the 8-bit and 16-bit choices are different bits of the
  // same register. Only the 8-bit channel is required: without a 16-bit one, dma16FromSetup
  // returns the 8-bit channel.
  const uint8_t dmaSetup = readMixer(machine, config, mixerDmaSetup);
  const std::optional<uint16_t> dma8 = dma8FromSetup(dmaSetup);
  if (!dma8) {
    reportNotConfigured(screen);
    return false;
  }
  config.dma8Channel = *dma8;
  config.dma16Channel = dma16FromSetup(dmaSetup, *dma8);
  screen::printHexNumber(screen, config.dma8Channel, 1);
  screen::printDollarText(screen, 13, 12, "DMA 16-bit = ");
  screen::printHexNumber(screen, config.dma16Channel, 1);

  reportVirtualDmaServices(machine, screen);
  return true;
}

}  // namespace soundcard
