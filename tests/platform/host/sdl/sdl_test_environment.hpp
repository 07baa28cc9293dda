#pragma once
// SDL without a display or a sound card: the offscreen video driver with the software renderer, and the disk
// audio driver, which reads its capture device from one file and writes its playback device to another.
// Set before SDL starts each subsystem, so the tests need nothing from the environment ctest runs in.

#include <cstdlib>
#include <string>

namespace platform::testing {

inline void useOffscreenVideo() {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_RENDER_DRIVER", "software", 1);
  // The software renderer draws into the driver's own framebuffer, not into a texture of a GL renderer
  // behind it (which would load the host's GL libraries for nothing).
  ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}

// `delayMilliseconds`: how long the disk driver waits for each device buffer (empty: as long as the buffer
// lasts, so the device runs in real time).
inline void useDiskAudio(const std::string& captureFile, const std::string& playbackFile,
                         const std::string& delayMilliseconds = "") {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILEIN", captureFile.c_str(), 1);
  ::setenv("SDL_DISKAUDIOFILE", playbackFile.c_str(), 1);
  if (delayMilliseconds.empty()) {
    ::unsetenv("SDL_DISKAUDIODELAY");
  } else {
    ::setenv("SDL_DISKAUDIODELAY", delayMilliseconds.c_str(), 1);
  }
}

}  // namespace platform::testing
