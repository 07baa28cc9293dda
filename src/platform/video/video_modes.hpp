#pragma once
// The register values of the two display modes the program uses, as the video BIOS loads them: mode 3 (80x25
// colour text) and mode 12h (640x480 in 16 colours).

#include <array>
#include <cstdint>

#include "platform/video/vga_registers.hpp"

namespace platform {

constexpr uint8_t videoModeText80x25 = 0x03;
constexpr uint8_t videoModeGraphics640x480 = 0x12;
// Bit 7 of a mode number asks the BIOS to keep video memory as it is.
constexpr uint8_t videoModeKeepMemory = 0x80;

struct VgaModeRegisters {
  uint8_t miscOutput = 0;
  std::array<uint8_t, sequencerRegisterCount> sequencer{};
  std::array<uint8_t, crtcRegisterCount> crtc{};
  std::array<uint8_t, graphicsRegisterCount> graphics{};
  std::array<uint8_t, attributeRegisterCount> attribute{};
};

// Nothing for a mode the BIOS does not know.
const VgaModeRegisters* vgaModeRegisters(uint8_t mode);

}  // namespace platform
