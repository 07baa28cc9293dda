/*
 * Classifies DSP command bytes: the high nibble picks out the transfers, whose low bits become
 * flags, and the rest get a parameter count by value.
 */
#include "platform/devices/dsp_commands.hpp"

namespace platform {

std::optional<DspTransferCommand> decodeTransferCommand(uint8_t command) {
  const uint8_t family = command & 0xF0;
  if (family != 0xB0 && family != 0xC0) return std::nullopt;
  // 0xC6 decodes as 8-bit playback with auto-init.
  return DspTransferCommand{(command & dspTransferInput) != 0, family == 0xB0,
                            (command & dspTransferAutoInit) != 0};
}

uint8_t dspParameterCount(uint8_t command) {
  if (decodeTransferCommand(command)) return 3;
  switch (command) {
    case dspOutputRate:
    case dspInputRate:
    case dspBlockSize:
      return 2;
    case dspTimeConstant:
    case dspIdentify:
    case dspWriteTest:
      return 1;
    default:
      return 0;
  }
}

}  // namespace platform
