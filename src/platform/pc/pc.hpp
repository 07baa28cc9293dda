#pragma once
// The PC the program runs on, assembled: the machine (memory, ports, vectors, clock), the two interrupt
// controllers, the two DMA controllers, the interval timer, the sound card, the BIOS with its keyboard, tick
// and clock, the mouse driver, the DOS file services and the VGA with the video BIOS.
//
// The program reaches the machine only through these parts: IN and OUT, vectors, the interrupt flag and the
// waits through machine(); INT 16h, 15h and 1Ah through bios(); INT 33h through mouse(); INT 21h files
// through dos(); INT 10h through video(); segment A000 through vga(). The device models (interrupts(), dma(),
// timer(), card()) are there for the host and the tests: the program programs them through their ports.
//
// The parts are built in the order their injections need, and the one that matters is easy to get wrong: the
// interrupt controllers fill the sixteen IRQ vectors with handlers that only end the interrupt, so the BIOS
// comes after them and installs its tick handler in vector 0x08 over theirs. When the constructor returns,
// the display is in 80x25 text mode with a blank screen and the cursor at the top left, the keyboard buffer is
// empty and the timer ticks at 18.2 Hz, as DOS leaves the machine when it starts a program.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bios/bios.hpp"
#include "platform/bios/calendar.hpp"
#include "platform/bios/mouse_driver.hpp"
#include "platform/devices/dma_controllers.hpp"
#include "platform/devices/interrupt_controllers.hpp"
#include "platform/devices/interval_timer.hpp"
#include "platform/devices/sound_card.hpp"
#include "platform/devices/sound_card_config.hpp"
#include "platform/dos/dos_files.hpp"
#include "platform/machine/clock.hpp"
#include "platform/machine/machine.hpp"
#include "platform/video/vga.hpp"
#include "platform/video/video_bios.hpp"

namespace platform {

// Everything the PC is built from. The defaults are a machine as the program expects to find it, on the
// virtual clock: a card at 0x220 with IRQ 5 and DMA 1 and 5, Virtual DMA Services, a mouse, MMX as the host
// has it, the real-time clock at the host's local time, the current directory as drive root, no disk quota.
struct PcOptions {
  ClockMode clock = ClockMode::virtualTime;
  // The host's monotonic time for the clock and the precise timer; empty reads std::chrono::steady_clock.
  Clock::HostMonotonic hostMonotonic;
  // The card as it is found. Its sources and sink are not owned by the PC: they must outlive it.
  SoundCardConfig card;
  bool virtualDmaServices = true;
  bool mouse = true;
  // False takes MMX away from CPUID; true leaves it as the host processor has it.
  bool mmx = true;
  // The real-time clock's moment at power-on; nothing for the host's local time.
  std::optional<LocalDateTime> startTime;
  // The drive's root and the run's current directory, where the program's files go.
  std::filesystem::path dosRoot = ".";
  // Bytes that writes may store before they fall short; nothing for unlimited.
  std::optional<uint64_t> diskQuota;
};

// A figure that the program wants stated at the end of the run: its name and how to read it then (nothing
// when the run gave it no meaning, and then it is not stated). The PC only keeps the list for the host, which
// writes "name: value" to standard error when the run ends; what is counted is the program's business.
struct EndOfRunCounter {
  std::string name;
  std::function<std::optional<uint64_t>()> read;
};

class Pc {
 public:
  explicit Pc(const PcOptions& options);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Machine& machine() { return machine_; }
  const Machine& machine() const { return machine_; }
  InterruptControllers& interrupts() { return interrupts_; }
  DmaControllers& dma() { return dma_; }
  IntervalTimer& timer() { return timer_; }
  // Present or not: an absent card claims no ports.
  SoundCard& card() { return card_; }
  const SoundCard& card() const { return card_; }
  Bios& bios() { return bios_; }
  const Bios& bios() const { return bios_; }
  // Present or not: an absent driver answers its reset with 0 and ignores the host's pointer.
  MouseDriver& mouse() { return mouse_; }
  const MouseDriver& mouse() const { return mouse_; }
  DosFiles& dos() { return dos_; }
  Vga& vga() { return vga_; }
  const Vga& vga() const { return vga_; }
  VideoBios& video() { return video_; }
  const VideoBios& video() const { return video_; }

  // What the PC was built from (the card's config, the root, the features).
  const PcOptions& options() const { return options_; }

  // The program's figures for the end-of-run report, in the order they were added. The reader must stay
  // valid until the process ends (the host reads it while the program's state still stands).
  void addEndOfRunCounter(std::string name, std::function<std::optional<uint64_t>()> read) {
    endOfRunCounters_.push_back(EndOfRunCounter{std::move(name), std::move(read)});
  }
  const std::vector<EndOfRunCounter>& endOfRunCounters() const { return endOfRunCounters_; }

 private:
  // Declared, and therefore built, in the order the parts depend on each other; destroyed the other way.
  PcOptions options_;
  Machine machine_;
  InterruptControllers interrupts_;
  DmaControllers dma_;
  IntervalTimer timer_;
  SoundCard card_;
  Bios bios_;
  MouseDriver mouse_;
  DosFiles dos_;
  Vga vga_;
  VideoBios video_;
  std::vector<EndOfRunCounter> endOfRunCounters_;
};

}  // namespace platform
