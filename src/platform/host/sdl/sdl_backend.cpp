/*
 * Wires SDL's audio system and window to the PC. The audio openers are closures that share the
 * audio system, and openSdlWindow gives a new window its picture, keys, mouse and audio before the
 * first picture is shown. The window's closures hold the PC and its BIOS by reference, while the
 * renderer belongs to the closures that use it.
 */
#include "platform/host/sdl/sdl_backend.hpp"

#include "data/program_font.hpp"
#include "platform/host/audio_devices/sdl_capture.hpp"
#include "platform/host/audio_devices/sdl_playback.hpp"
#include "platform/host/sdl/sdl_host.hpp"
#include "platform/pc/pc.hpp"
#include "platform/video/renderer.hpp"

namespace platform {

namespace {

// The program's font has 10 rows a glyph.
constexpr uint8_t programFontHeight = 10;

// The driver counts the pointer in the 640x480 pixels of the graphics screen; over the text screen the
// renderer wants the driver's text coordinates, 8 to a cell (640x200).
PointerOverlay pointerOverlay(const MouseDriver& mouse, bool graphics) {
  const PointerState state = mouse.pointer();
  // Multiplied before dividing, so the row keeps its precision: on the text screen y 479 gives 479
  // * 200 / 480 = 199, the last of 200 rows. x stays as it is, both screens being 640 wide.
  const auto y = graphics ? state.y : static_cast<int16_t>(state.y * textRows * 8 / MouseDriver::height);
  return {state.visible, state.x, y};
}

}  // namespace

std::shared_ptr<SdlAudio> startSdlAudio(std::string& reason) {
  return SdlAudio::start(noticeToStandardError, reason);
}

AudioDevices audioDevicesOf(std::shared_ptr<SdlAudio> audio) {
  AudioDevices devices;
  devices.openCapture = [audio](const std::string& name, std::string& reason) -> std::unique_ptr<AudioSource> {
    return audio->openCapture(name, reason);
  };
  devices.openPlayback = [audio](std::string& reason) -> std::unique_ptr<AudioSink> {
    return audio->openPlayback(reason);
  };
  return devices;
}

bool listSdlAudioDevices(std::string& listing, std::string& reason) {
  std::shared_ptr<SdlAudio> audio = SdlAudio::start(noticeToStandardError, reason);
  if (!audio->running()) return false;
  listing = audio->listing();
  return true;
}

std::unique_ptr<HostLink> openSdlWindow(Pc& pc, const HostOptions& options, std::shared_ptr<SdlAudio> audio,
                                        std::string& notice) {
  std::unique_ptr<SdlHost> host = SdlHost::open(options.scale, notice);
  if (!host) return nullptr;
  auto renderer = std::make_shared<Renderer>(TextFont{screen::ProgramFont, programFontHeight});
  // Both closures share one renderer: the first draws and tells whether the picture changed, the
  // second hands out what that draw left, so refresh has to come before picture.
  host->setPictureFeed({[&pc, renderer] {
                          const bool graphics = pc.vga().displayState().graphics;
                          return renderer->render(pc.vga(), pc.machine().memory(),
                                                  pointerOverlay(pc.mouse(), graphics));
                        },
                        [renderer] { return hostPicture(renderer->picture()); }});
  Bios& bios = pc.bios();
  host->setKeyTarget([&bios](uint8_t scanCode, uint8_t character) { return bios.pushKey(scanCode, character); });
  host->attachMouse(pc.mouse());
  host->attachAudio(std::move(audio));
  // Comes after the feed is set, since without one there is no picture to draw.
  host->presentNow();
  return host;
}

}  // namespace platform
