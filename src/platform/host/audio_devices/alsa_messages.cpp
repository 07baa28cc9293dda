#include "platform/host/audio_devices/alsa_messages.hpp"

#include <dlfcn.h>

namespace platform {
namespace {

// The library's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void sayNothing(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silenceAlsaLibraryMessages() {
  static const bool silenced = [] {
    // Never closed: SDL's own dlopen of the library finds this one loaded, with the handler set.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) return false;
    const auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    return set != nullptr && set(sayNothing) == 0;
  }();
  static_cast<void>(silenced);
}

}  // namespace platform
