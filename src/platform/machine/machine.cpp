#include "platform/machine/machine.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

namespace {
// On the real clock a wait with nothing scheduled still looks at the host this often.
constexpr Nanoseconds longestRealSleep = 20 * 1'000'000;
}  // namespace

Machine::Machine(ClockMode mode, Clock::HostMonotonic hostMonotonic)
    : clock_(mode, std::move(hostMonotonic)), cpu_(hostCpuIdentity()) {
  for (auto& entry : vectors_) entry = [] {};
  vectors_[closeRequestVector] = [this] { terminate(0); };
}

uint8_t Machine::in8(uint16_t port) {
  clock_.advanceTo(clock_.now() + busCycle);
  runDueEvents(clock_.now(), false);
  return ports_.read(port, clock_.now());
}

void Machine::out8(uint16_t port, uint8_t value) {
  clock_.advanceTo(clock_.now() + busCycle);
  runDueEvents(clock_.now(), false);
  ports_.write(port, value, clock_.now());
}

void Machine::setVector(uint8_t number, InterruptHandler handler) {
  vectors_[number] = handler ? std::move(handler) : InterruptHandler([] {});
}

void Machine::enableInterrupts() {
  interruptFlag_ = true;
  poll();
}

bool Machine::deliverInterrupts() {
  bool delivered = false;
  while (interruptFlag_ && !inHandler_) {
    bool ran = false;
    for (InterruptSource* source : sources_) {
      // As the processor does: the flag is cleared on entry and the return from the interrupt sets it again,
      // also when a handler leaves by an exception (a test's terminate handler).
      struct HandlerScope {
        Machine& machine;
        explicit HandlerScope(Machine& m) : machine(m) {
          machine.inHandler_ = true;
          machine.interruptFlag_ = false;
        }
        ~HandlerScope() {
          machine.inHandler_ = false;
          machine.interruptFlag_ = true;
        }
      } scope(*this);
      ran = source->serviceNext(*this);
      if (ran) break;
    }
    if (!ran) break;
    delivered = true;
  }
  return delivered;
}

void Machine::runDueEvents(Nanoseconds limit, bool deliver) {
  while (clock_.runNext(limit)) {
    if (deliver) deliverInterrupts();
  }
}

bool Machine::deliverCloseRequest() {
  if (!closeRequested_.load() || closeDelivered_) return false;
  // Once only: the handler's own waits are poll points too.
  closeDelivered_ = true;
  vectors_[closeRequestVector]();
  return true;
}

bool Machine::poll() {
  if (inHandler_) return false;
  bool happened = host_ != nullptr && host_->pollInput(*this);
  happened = deliverCloseRequest() || happened;
  Nanoseconds target = clock_.now();
  if (clock_.mode() == ClockMode::real) target = std::max(target, clock_.hostElapsed());
  happened = deliverInterrupts() || happened;
  // One event at a time, each followed by the interrupts it raised, so a backlog reaches the handlers whole.
  while (clock_.runNext(target)) {
    happened = true;
    deliverInterrupts();
  }
  clock_.advanceTo(target);
  return deliverCloseRequest() || happened;
}

void Machine::idle() {
  if (inHandler_) return;
  if (poll()) return;
  const std::optional<Nanoseconds> next = clock_.nextDue();
  if (clock_.mode() == ClockMode::virtualTime) {
    if (next) clock_.advanceTo(*next);
  } else {
    const Nanoseconds deadline = std::min(next.value_or(clock_.now() + longestRealSleep),
                                          clock_.hostElapsed() + longestRealSleep);
    if (host_ != nullptr) {
      host_->waitForInput(*this, deadline);
    } else {
      const Nanoseconds remaining = deadline - clock_.hostElapsed();
      if (remaining > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(remaining));
    }
  }
  poll();
}

void Machine::terminate(uint8_t returnCode) {
  if (terminateHandler_) terminateHandler_(returnCode);
  std::exit(returnCode);
}

uint32_t Machine::preciseTimerClocks() const {
  const auto elapsed = static_cast<WideUnsigned>(std::max<Nanoseconds>(clock_.hostElapsed(), 0));
  return static_cast<uint32_t>(elapsed * timerClocksPerSecond / nanosecondsPerSecond);
}

void Machine::setMmxAvailable(bool available) {
  const CpuIdentity host = hostCpuIdentity();
  cpu_.featureFlags = available ? (cpu_.featureFlags | (host.featureFlags & cpuidMmxBit))
                                : (cpu_.featureFlags & ~cpuidMmxBit);
}

CpuIdentity hostCpuIdentity() {
  CpuIdentity identity;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  identity.hasCpuid = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0;
  identity.featureFlags = identity.hasCpuid ? edx : 0;
#elif defined(__aarch64__) || defined(__ARM_NEON)
  // Advanced SIMD is part of every such processor; it plays the part of MMX for the correlation.
  identity.featureFlags = cpuidMmxBit;
#endif
  return identity;
}

}  // namespace platform
