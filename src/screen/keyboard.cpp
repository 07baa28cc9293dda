#include "screen/keyboard.hpp"

#include "platform/bios/bios.hpp"
#include "platform/bios/bios_data_area.hpp"
#include "platform/machine/machine.hpp"
#include "screen/interrupts_off.hpp"

namespace screen {

std::optional<Key> readKey(const ScreenState& screen) {
  const std::optional<uint16_t> waiting = screen.devices.bios->checkKeystroke();
  if (!waiting) return std::nullopt;
  flushKeyboard(screen);
  return keyOfWord(*waiting);
}

void flushKeyboard(const ScreenState& screen) {
  platform::Machine& machine = *screen.devices.machine;
  withInterruptsOff(machine, [&] {
    platform::ConventionalMemory& memory = machine.memory();
    const uint16_t head = memory.read16(platform::bios_data::physical(platform::bios_data::keyboardHead));
    memory.write16(platform::bios_data::physical(platform::bios_data::keyboardTail), head);
  });
}

std::optional<Key> waitKeyOrClick(ScreenState& screen) {
  screen.waitingForClick = 1;
  flushKeyboard(screen);
  std::optional<Key> key;
  // The mouse handler clears the flag on a left press; the keyboard service call is a poll point too.
  while (screen.waitingForClick != 0) {
    if (const std::optional<uint16_t> waiting = screen.devices.bios->checkKeystroke()) {
      key = keyOfWord(*waiting);
      screen.waitingForClick = 0;
      break;
    }
    // Everything that came has been taken: an unattended host with nothing left to give closes instead.
    screen.devices.machine->inputWanted();
    screen.devices.machine->idle();
  }
  flushKeyboard(screen);
  return key;
}

void waitAnyKeyOrClick(ScreenState& screen) { waitKeyOrClick(screen); }

}  // namespace screen
