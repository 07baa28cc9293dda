#include "platform/bios/bios.hpp"

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/keyboard_buffer.hpp"

namespace platform {

namespace {

constexpr int64_t secondsPerDay = 86400;
// The timer's input clock and divisor: one tick every 65536 / 1193180 s, 18.2065 a second.
constexpr uint64_t tickNumerator = timerClocksPerSecond;
constexpr uint64_t tickDenominator = 65536;

void setWaitActive(ConventionalMemory& memory, bool active) {
  const uint32_t at = bios_data::physical(bios_data::waitFlags);
  const uint8_t flags = memory.read8(at);
  memory.write8(at, static_cast<uint8_t>(active ? flags | bios_data::waitActiveBit
                                                : flags & ~bios_data::waitActiveBit));
}

}  // namespace

Bios::Bios(Machine& machine, const BiosOptions& options) : machine_(machine), origin_(machine.now()) {
  if (options.startTime) {
    startSeconds_ = calendarSeconds(*options.startTime);
    startIntoSecond_ = 0;
  } else {
    const HostLocalTime host = hostLocalTimeNow();
    startSeconds_ = calendarSeconds(host.moment);
    startIntoSecond_ = host.intoSecond;
  }

  ConventionalMemory& memory = machine_.memory();
  resetKeyboardBuffer(memory);

  // At power-on the BIOS sets the tick count from the clock chip's time of day.
  const int64_t ofDay = ((startSeconds_ % secondsPerDay) + secondsPerDay) % secondsPerDay;
  const uint64_t ticks = countAtTime(ofDay * nanosecondsPerSecond + startIntoSecond_, tickNumerator, tickDenominator);
  memory.write32(bios_data::physical(bios_data::tickCount), static_cast<uint32_t>(ticks % bios_data::ticksPerDay));
  memory.write8(bios_data::physical(bios_data::midnightFlag), 0);

  const uint32_t vdsAt = bios_data::physical(bios_data::vdsFlags);
  const uint8_t vds = memory.read8(vdsAt);
  memory.write8(vdsAt, static_cast<uint8_t>(options.virtualDmaServices ? vds | bios_data::vdsPresentBit
                                                                       : vds & ~bios_data::vdsPresentBit));
  setWaitActive(memory, false);

  machine_.setVector(timerVector, [this] { timerTick(); });
}

void Bios::timerTick() {
  ConventionalMemory& memory = machine_.memory();
  const uint32_t at = bios_data::physical(bios_data::tickCount);
  uint32_t ticks = memory.read32(at) + 1;
  // The AT BIOS compares with exactly 0x1800B0: the day of ticks ends there.
  if (ticks == bios_data::ticksPerDay) {
    ticks = 0;
    memory.write8(bios_data::physical(bios_data::midnightFlag), 1);
  }
  memory.write32(at, ticks);
  machine_.vector(userTickVector)();
  // Only now is the controller told the interrupt is done, so the user hook ran before the next tick could.
  machine_.out8(interruptControllerCommand, endOfInterrupt);
}

std::optional<uint16_t> Bios::checkKeystroke() {
  machine_.poll();
  return peekKey(machine_.memory());
}

std::optional<uint16_t> Bios::getKeystroke() {
  machine_.poll();
  for (;;) {
    if (const std::optional<uint16_t> key = removeKey(machine_.memory())) return key;
    if (machine_.closeRequested() || machine_.inInterruptHandler()) return std::nullopt;
    machine_.inputWanted();
    machine_.idle();
  }
}

bool Bios::pushKey(uint8_t scanCode, uint8_t character) {
  const uint16_t key = static_cast<uint16_t>((scanCode << 8) | character);
  if (storeKey(machine_.memory(), key)) return true;
  ++keysDropped_;
  return false;
}

bool Bios::wait(uint32_t microseconds) {
  if (waitRunning_ || machine_.inInterruptHandler()) return false;

  // The end of the wait is a clock event; whatever way the wait is left (a handler that ends the program
  // throws out of it in tests), the event and the flags go with it.
  struct RunningWait {
    Bios& bios;
    bool elapsed = false;
    Clock::EventId event = 0;
    ~RunningWait() {
      bios.machine_.clock().cancel(event);
      bios.waitRunning_ = false;
      setWaitActive(bios.machine_.memory(), false);
    }
  } running{*this};

  waitRunning_ = true;
  setWaitActive(machine_.memory(), true);
  running.event = machine_.clock().scheduleAfter(static_cast<Nanoseconds>(microseconds) * nanosecondsPerMicrosecond,
                                                 [&running] { running.elapsed = true; });
  while (!running.elapsed) machine_.idle();
  return true;
}

TickReading Bios::readTickCount() {
  ConventionalMemory& memory = machine_.memory();
  TickReading reading;
  reading.ticks = memory.read32(bios_data::physical(bios_data::tickCount));
  reading.midnightFlag = memory.read8(bios_data::physical(bios_data::midnightFlag));
  memory.write8(bios_data::physical(bios_data::midnightFlag), 0);
  return reading;
}

LocalDateTime Bios::localTime() const {
  const Nanoseconds sinceStart = startIntoSecond_ + (machine_.now() - origin_);
  return dateTimeAtSeconds(startSeconds_ + sinceStart / nanosecondsPerSecond);
}

RtcTime Bios::readRtcTime() const {
  const LocalDateTime now = localTime();
  return RtcTime{toBcd(now.hour), toBcd(now.minute), toBcd(now.second), 0};
}

RtcDate Bios::readRtcDate() const {
  const LocalDateTime now = localTime();
  return RtcDate{toBcd(static_cast<uint8_t>(now.year / 100)), toBcd(static_cast<uint8_t>(now.year % 100)),
                 toBcd(now.month), toBcd(now.day)};
}

}  // namespace platform
