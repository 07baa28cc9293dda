/*
 * Gathers pointers to the services that `pc` hands out, not copies of them.
 */
#include "screen/screen_state.hpp"

#include "platform/pc/pc.hpp"

namespace screen {

ScreenDevices devicesOf(platform::Pc& pc) {
  return ScreenDevices{&pc.machine(), &pc.vga(), &pc.video(), &pc.bios(), &pc.mouse()};
}

}  // namespace screen
