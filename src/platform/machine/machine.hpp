#pragma once
// The PC the program runs on: conventional memory, the port bus, the interrupt vector table, the processor's
// interrupt flag, the clock, the precise timer and CPUID. Devices and services are separate parts that are
// built on a Machine and registered with it.
//
// Interrupts are delivered cooperatively. A device raises its request on an interrupt source (the interrupt
// controllers, the mouse driver); the machine runs pending interrupts through their handlers only at a poll
// point, only while the interrupt flag is set, and one handler at a time, to completion. Poll points are every
// wait of the program (`idle`), every keyboard-service call and `enableInterrupts`. Device events that fall due
// while the program computes are worked off at the next poll point in time order, delivering the interrupts
// that each one raises before the next event runs: a busy foreground gets its backlog one event at a time.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/machine/clock.hpp"
#include "platform/machine/conventional_memory.hpp"
#include "platform/machine/port_bus.hpp"

namespace platform {

class Machine;

using InterruptHandler = std::function<void()>;

// Something that interrupts the processor. At a poll point with interrupts enabled the machine asks each
// source in the order they were added to run its next pending interrupt.
class InterruptSource {
 public:
  virtual ~InterruptSource() = default;
  // Runs the most urgent pending interrupt (through its vector or callback) and returns true, or returns
  // false when nothing is pending. Called with the interrupt flag already cleared, as the processor does.
  virtual bool serviceNext(Machine& machine) = 0;
};

// What the machine needs of the host it runs on: its input, and a way to sleep on the real clock.
class HostLink {
 public:
  virtual ~HostLink() = default;
  // At every poll point: take the host's pending input (keys, pointer, window events) into the machine.
  // Returns whether there was any.
  virtual bool pollInput(Machine& machine) = 0;
  // Real clock only: sleep until host-elapsed time reaches `deadline` or host input arrives, whichever is first.
  virtual void waitForInput(Machine& machine, Nanoseconds deadline) = 0;
  // The program has taken all the input there is and waits for a key or a click, and for nothing else. A host
  // that knows none can ever come makes the close request (and says so), so that the wait ends as the close
  // request ends it instead of lasting for ever. By default input may always come.
  virtual void inputWanted(Machine& machine) { (void)machine; }
  // Whether input may still come from this host itself: a window a person may use, a terminal.
  virtual bool inputCanCome() const { return true; }
  // A line of a message the program shows (CP866), for a host whose user does not see the screen.
  virtual void messageShown(std::string_view text) { (void)text; }
  // Whether a person sees the PC's screen (a window is showing it).
  virtual bool showsScreen() const { return false; }
};

// The 8254 runs at 1,193,180 clocks per second; performance figures are counted in its clocks.
constexpr uint64_t timerClocksPerSecond = 1'193'180;
// One I/O bus cycle: the machine time a port access costs (an ISA access takes about a microsecond).
constexpr Nanoseconds busCycle = nanosecondsPerMicrosecond;

// The processor identification that start-up asks for.
struct CpuIdentity {
  bool hasCpuid = true;          // the ID flag (bit 21 of the flags) can be flipped
  uint32_t featureFlags = 0;     // CPUID function 1, EDX
};
constexpr uint32_t cpuidMmxBit = 1u << 23;

// The vector that the close request is delivered through (the Ctrl-Break handler of DOS).
constexpr uint8_t closeRequestVector = 0x23;

class Machine {
 public:
  explicit Machine(ClockMode mode, Clock::HostMonotonic hostMonotonic = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  ConventionalMemory& memory() { return memory_; }
  const ConventionalMemory& memory() const { return memory_; }
  PortBus& ports() { return ports_; }
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Nanoseconds now() const { return clock_.now(); }

  // Port I/O as the program's IN and OUT instructions do it: the access costs a bus cycle of machine time and
  // first lets the devices catch up with every event due by then (no interrupt is delivered here).
  uint8_t in8(uint16_t port);
  void out8(uint16_t port, uint8_t value);

  // The interrupt vector table (DOS functions 35h and 25h). Every entry holds a handler; entries nobody set
  // hold one that does nothing.
  const InterruptHandler& vector(uint8_t number) const { return vectors_[number]; }
  void setVector(uint8_t number, InterruptHandler handler);

  // The processor's interrupt flag (CLI and STI). Enabling is a poll point.
  void disableInterrupts() { interruptFlag_ = false; }
  void enableInterrupts();
  bool interruptsEnabled() const { return interruptFlag_; }
  bool inInterruptHandler() const { return inHandler_; }
  void addInterruptSource(InterruptSource* source) { sources_.push_back(source); }

  // A poll point that never waits: host input, device events due by now, pending interrupts. Returns whether
  // anything happened. Inside an interrupt handler it does nothing: a handler runs to completion.
  bool poll();
  // One step of a waiting loop (`while (!flag) machine.idle();`): a poll point that, when nothing is pending,
  // waits for the next due event or host input (virtual clock: jumps to it; real clock: sleeps) and handles it.
  void idle();

  void setHostLink(HostLink* host) { host_ = host; }

  // The program waits for the user (a key or a click) and has taken everything that came (HostLink::inputWanted):
  // not a poll point; a close request it brings reaches the program at the next one.
  void inputWanted() {
    if (host_ != nullptr) host_->inputWanted(*this);
  }
  // The program shows a line of a message that waits for the user (HostLink::messageShown).
  void messageShown(std::string_view text) {
    if (host_ != nullptr) host_->messageShown(text);
  }

  // The host's request to end the run (window closed, a signal, a scripted quit, --max-run, ...). It reaches
  // the program as Ctrl-Break reaches a DOS program: at the next poll point outside an interrupt handler the
  // machine calls the handler in vector 0x23 once, whatever the interrupt flag. The program installs one that
  // ends the run in order from wherever it stands (it need not return); the handler that is there at start
  // ends the program at once with return code 0, as DOS does. The flag stays readable for the program's loops.
  void requestClose() { closeRequested_.store(true); }
  bool closeRequested() const { return closeRequested_.load(); }

  // DOS function 4Ch: ends the program with a return code. The host installs what happens then (the text
  // screen to standard output, the sinks finished, the process exit); tests install one that throws.
  [[noreturn]] void terminate(uint8_t returnCode);
  void setTerminateHandler(std::function<void(uint8_t)> handler) { terminateHandler_ = std::move(handler); }

  // The precise timer: the host's monotonic time in 8254 clocks, modulo 2^32, in both clock modes, so that
  // the performance figures always measure real computing time.
  uint32_t preciseTimerClocks() const;

  // CPUID as start-up sees it: the host processor's, with MMX taken away when the host says so (--mmx=off).
  const CpuIdentity& cpu() const { return cpu_; }
  void setMmxAvailable(bool available);

 private:
  void runDueEvents(Nanoseconds limit, bool deliver);
  bool deliverInterrupts();
  bool deliverCloseRequest();

  Clock clock_;
  ConventionalMemory memory_;
  PortBus ports_;
  std::array<InterruptHandler, 256> vectors_;
  std::vector<InterruptSource*> sources_;
  HostLink* host_ = nullptr;
  bool interruptFlag_ = true;
  bool inHandler_ = false;
  std::atomic<bool> closeRequested_{false};
  bool closeDelivered_ = false;
  std::function<void(uint8_t)> terminateHandler_;
  CpuIdentity cpu_;
};

// The host processor's identification (CPUID where the processor has it; elsewhere MMX stands for the SIMD
// unit that the multi-channel correlation uses).
CpuIdentity hostCpuIdentity();

}  // namespace platform
