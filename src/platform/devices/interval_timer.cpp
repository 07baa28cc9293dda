/*
 * Computes each channel's count from the machine time since it was loaded, so nothing has to run
 * on every clock. Port writes reach writeControl, which stops a channel, or writeChannel, which
 * gathers the count bytes and passes a complete count to load. Loading sets the origin that both
 * the count reads and the interrupt times are measured from. Only channel 0 keeps a clock event,
 * which raises its line and schedules the next period.
 */
#include "platform/devices/interval_timer.hpp"

namespace platform {

namespace {

constexpr uint16_t lastPort = 0x43;
constexpr uint8_t readBackCommand = 3;  // channel field 11
// How the BIOS leaves channels 1 (memory refresh) and 2 (the speaker tone).
constexpr uint32_t biosRefreshCount = 18;
// 1331 clocks a period, about 896 Hz.
constexpr uint32_t biosSpeakerCount = 0x0533;

bool periodic(uint8_t mode) { return mode == 2 || mode == 3; }
bool oneShot(uint8_t mode) { return mode == 0 || mode == 4; }

}  // namespace

IntervalTimer::IntervalTimer(Machine& machine, InterruptControllers& interrupts)
    : machine_(machine), interrupts_(interrupts) {
  channels_[1].mode = 2;
  channels_[1].reload = biosRefreshCount;
  channels_[2].reload = biosSpeakerCount;
  // The origin must be set before the first interrupt is scheduled, because the due time is
  // measured from it.
  for (Channel& channel : channels_) channel.origin = machine_.now();
  scheduleInterrupt(0);
  machine_.ports().install(channelPort0, lastPort,
                           PortHandlers{[this](uint16_t port) -> uint8_t {
                                          if (port == controlPort) return 0xFF;
                                          return readChannel(channels_[port - channelPort0]);
                                        },
                                        [this](uint16_t port, uint8_t value) {
                                          if (port == controlPort) {
                                            writeControl(value);
                                          } else {
                                            writeChannel(static_cast<uint8_t>(port - channelPort0), value);
                                          }
                                        }});
}

IntervalTimer::~IntervalTimer() {
  // Only channel 0 ever has an event, and its callback uses this object.
  cancelInterrupt(channels_[0]);
  machine_.ports().remove(channelPort0, lastPort);
}

uint16_t IntervalTimer::currentCount(uint8_t index) const {
  const Channel& channel = channels_[index];
  if (!channel.counting) return channel.stoppedCount;
  const uint64_t clocks = countAtTime(machine_.now() - channel.origin, timerClocksPerSecond);
  const uint32_t n = channel.reload;
  // Runs from n down to 1; a count of 65536 reads as 0 in 16 bits.
  if (channel.mode == 2) return static_cast<uint16_t>(n - clocks % n);
  if (channel.mode == 3) {
    // Two half periods, the element falling by two in each; an odd count gives the first half the extra clock.
    const uint32_t phase = static_cast<uint32_t>(clocks % n);
    // With n = 5 the first half lasts 3 clocks and reads 4, 2, 0; the second lasts 2 and reads 4,
    // 2.
    const uint32_t firstHalf = (n + 1) / 2;
    const uint32_t inHalf = phase < firstHalf ? phase : phase - firstHalf;
    return static_cast<uint16_t>((n & ~1u) - 2 * inHalf);
  }
  // Past zero the value wraps: a count of 10 reads 0xFFFE after 12 clocks.
  if (oneShot(channel.mode)) return static_cast<uint16_t>(n - clocks);
  return static_cast<uint16_t>(n);  // modes 1 and 5: still waiting for the gate
}

uint8_t IntervalTimer::readChannel(Channel& channel) {
  const uint8_t index = static_cast<uint8_t>(&channel - channels_.data());
  const uint16_t value = channel.latched ? channel.latch : currentCount(index);
  bool high = channel.access == accessHigh;
  bool done = true;
  if (channel.access == accessLowHigh) {
    high = channel.readHighNext;
    channel.readHighNext = !high;
    done = high;
  }
  // The latch is held until the last byte of the access is read, so both halves come from one
  // moment.
  if (done) channel.latched = false;
  return static_cast<uint8_t>(high ? value >> 8 : value & 0xFF);
}

void IntervalTimer::writeControl(uint8_t value) {
  const uint8_t index = static_cast<uint8_t>(value >> 6);
  // Channel field 3 would index past the three channels.
  if (index == readBackCommand) return;
  Channel& channel = channels_[index];
  const uint8_t access = (value >> 4) & 3;
  if (access == accessLatch) {
    // A second latch before the first is read is ignored, as on the 8254.
    if (!channel.latched) {
      channel.latch = currentCount(index);
      channel.latched = true;
    }
    return;
  }
  // Captured before the counting flag and the mode change, since currentCount depends on both.
  channel.stoppedCount = currentCount(index);
  channel.counting = false;
  cancelInterrupt(channel);
  uint8_t mode = (value >> 1) & 7;
  if (mode >= 6) mode = static_cast<uint8_t>(mode - 4);
  channel.mode = mode;
  channel.access = access;
  channel.writeHighNext = false;
  channel.readHighNext = false;
  channel.latched = false;
}

void IntervalTimer::writeChannel(uint8_t index, uint8_t value) {
  Channel& channel = channels_[index];
  switch (channel.access) {
    case accessLow:
      load(index, value);
      return;
    case accessHigh:
      load(index, static_cast<uint32_t>(value) << 8);
      return;
    default:
      if (!channel.writeHighNext) {
        channel.lowByteWritten = value;
        channel.writeHighNext = true;
        return;
      }
      channel.writeHighNext = false;
      load(index, channel.lowByteWritten | (static_cast<uint32_t>(value) << 8));
  }
}

// The count starts from the moment it is complete. A count written without a control word before it also
// starts at once: the program always writes the control word first.
void IntervalTimer::load(uint8_t index, uint32_t count) {
  Channel& channel = channels_[index];
  // An event of the old count would otherwise still fire in the new one.
  cancelInterrupt(channel);
  channel.reload = count == 0 ? 65536 : count;
  channel.counting = true;
  channel.origin = machine_.now();
  channel.nextPeriod = 1;
  scheduleInterrupt(index);
}

void IntervalTimer::scheduleInterrupt(uint8_t index) {
  if (index != 0) return;  // only channel 0 has an interrupt line
  Channel& channel = channels_[index];
  // A one-shot mode is scheduled for period 1 only; modes 1 and 5 never are.
  if (!periodic(channel.mode) && !(oneShot(channel.mode) && channel.nextPeriod == 1)) return;
  // Measured from the origin, not the last event, so rounding does not add up: a count of 65536 is
  // due after about 54.93 ms, then 109.85 ms.
  const Nanoseconds due = channel.origin + timeOfCount(channel.nextPeriod, timerClocksPerSecond, channel.reload);
  channel.event = machine_.clock().scheduleAt(due, [this, index] {
    Channel& fired = channels_[index];
    fired.event = 0;
    interrupts_.raise(timerLine);
    ++fired.nextPeriod;
    scheduleInterrupt(index);
  });
}

void IntervalTimer::cancelInterrupt(Channel& channel) {
  if (channel.event != 0) machine_.clock().cancel(channel.event);
  channel.event = 0;
}

}  // namespace platform
