/*
 * Starts the host's audio system just long enough to print its driver and capture devices; when
 * none runs, the reason goes to err and noDeviceStatus comes back.
 */
#include "listen/device_listing.hpp"

#include <cstdlib>

#include "listen/exit_status.hpp"
#include "platform/host/audio_devices/sdl_audio.hpp"

namespace listening {

int listDevices(const ListenSettings& settings, std::FILE* out, std::FILE* err) {
  // Set before SdlAudio::start, because SDL reads the variable when its audio starts; the 1
  // replaces a value already in the environment.
  if (!settings.audioDriver.empty()) ::setenv("SDL_AUDIODRIVER", settings.audioDriver.c_str(), 1);
  std::string reason;
  const auto audio = platform::SdlAudio::start({}, reason);
  if (!audio->running()) {
    std::fprintf(err, "orvanne-listen: no audio system: %s\n", reason.c_str());
    return noDeviceStatus;
  }
  std::fprintf(out, "Audio system: %s\nCapture devices (--input=device:NAME):\n", audio->driverName().c_str());
  const std::vector<std::string> names = audio->deviceNames().capture;
  if (names.empty()) std::fputs("  (none)\n", out);
  for (const std::string& name : names) std::fprintf(out, "  %s\n", name.c_str());
  return 0;
}

}  // namespace listening
