#pragma once
// What the screen and input operations work on: the PC services they call (video BIOS and VGA, keyboard BIOS
// and wait, mouse driver) and the few fields of state the screens and the mouse handler share. Control owns
// one ScreenState for the whole run; the mouse handler is a closure over it, so it must not move once the
// handler is installed.

#include <array>
#include <cstdint>

namespace platform {
class Bios;
class Machine;
class MouseDriver;
class Pc;
class Vga;
class VideoBios;
}  // namespace platform

namespace screen {

// The services as the DOS program reached them: IN/OUT, the interrupt flag and the waits (machine), segment
// A000 (vga), INT 10h (video), INT 16h and INT 15h (bios), INT 33h (mouse).
struct ScreenDevices {
  platform::Machine* machine = nullptr;
  platform::Vga* vga = nullptr;
  platform::VideoBios* video = nullptr;
  platform::Bios* bios = nullptr;
  platform::MouseDriver* mouse = nullptr;
};

ScreenDevices devicesOf(platform::Pc& pc);

// The keyboard cursor starts on the PLAY cell of the first table row.
constexpr uint8_t firstCursorCell = 24;
// What start-up stores in mousePresent when the driver answered its reset.
constexpr uint8_t mouseFound = 0xFF;

// Scratch text for numbers on their way to the screen; 16-bit values need at most 5 characters.
using NumberText = std::array<uint8_t, 8>;

struct ScreenState {
  ScreenDevices devices;
  // 0xFF when the mouse driver answered its reset (set by start-up); every mouse operation does nothing at 0.
  uint8_t mousePresent = 0;
  // Set while the program waits for a key or a left click; a left press then only clears it.
  uint8_t waitingForClick = 0;
  // The Yes/No question's state (bits in manager_zones.hpp).
  uint8_t boxFlags = 0;
  // The zone under the keyboard cursor, 0..62 (85 and 86 while the question draws its own cursor).
  uint8_t cursorCell = firstCursorCell;
  NumberText numberText{};
};

inline ScreenState makeScreenState(const ScreenDevices& devices) {
  ScreenState state;
  state.devices = devices;
  return state;
}

}  // namespace screen
