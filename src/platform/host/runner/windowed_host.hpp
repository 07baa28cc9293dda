#pragma once
// The windowed host (SDL) as the runner sees it: its audio system, its device list and its window. A build
// without it runs headless only, and the inputs and the output that ask for a device get silence and
// nothing, with a notice.

#include <memory>
#include <string>

#include "platform/host/audio_endpoints.hpp"
#include "platform/host/host_options.hpp"
#include "platform/machine/machine.hpp"

namespace platform {

class Pc;

// The host's audio for the card, started before the PC is built (the card reads its inputs from machine time
// 0) and only when an input or the output asks for a device.
struct WindowedAudio {
  // For openAudioEndpoints. Without an audio system its openers fail with `reason`.
  AudioDevices devices;
  // Keeps the audio system alive for the run; the window hears of devices that come and go through it.
  std::shared_ptr<void> system;
};

bool windowedHostBuilt();

WindowedAudio startWindowedAudio(const HostOptions& options);

// The device names for --list-devices; false with the reason when they cannot be listed.
bool listAudioDevices(std::string& listing, std::string& reason);

// A window for the PC's display, keyboard and mouse; nothing, with the reason in `notice`, when no display
// can be opened or the build has no windowed host.
std::unique_ptr<HostLink> openWindowedHost(Pc& pc, const HostOptions& options, const WindowedAudio& audio,
                                           std::string& notice);

}  // namespace platform
