#pragma once
// What the runner takes from the SDL host: the audio system whose devices feed the card's inputs and sound
// its output (started before the PC is built, since the card reads its sources from machine time 0), the
// device list of --list-devices, and the window for the assembled PC.

#include <memory>
#include <string>

#include "platform/host/audio_endpoints.hpp"
#include "platform/host/host_options.hpp"
#include "platform/host/audio_devices/sdl_audio.hpp"
#include "platform/machine/machine.hpp"

namespace platform {

class Pc;

// The audio system, also where the host has none SDL can use yet (`reason` says why; its devices are looked
// for again). Notices about devices that go and come during the run go to standard error.
std::shared_ptr<SdlAudio> startSdlAudio(std::string& reason);

// Its openers for openAudioEndpoints; they keep the audio system alive.
AudioDevices audioDevicesOf(std::shared_ptr<SdlAudio> audio);

// The capture and playback devices' names; false with the reason when there is no audio system.
bool listSdlAudioDevices(std::string& listing, std::string& reason);

// The window for the PC: its display (the picture the VGA shows, the mouse pointer over it, the text screen
// in the program's font), its keyboard into the BIOS's buffer, its mouse into the mouse driver, the window's
// close as the close request. `audio` (may be empty) hears of devices that are unplugged and plugged in.
// Nothing, with a notice for standard error, when no display can be opened: the run goes on headless. The PC
// must outlive the window.
std::unique_ptr<HostLink> openSdlWindow(Pc& pc, const HostOptions& options, std::shared_ptr<SdlAudio> audio,
                                        std::string& notice);

}  // namespace platform
