/*
 * Builds prefixed lines for standard error and passes SDL's log output through the same writer.
 * The prefix is one string shared by the whole process.
 */
#include "platform/host/audio_devices/program_notices.hpp"

#include <SDL_log.h>

#include <cstdio>

#include "platform/host/audio_devices/alsa_messages.hpp"

namespace platform {

namespace {

std::string& prefixText() {
  // Created at first use, so a notice sent during static initialisation already finds its prefix.
  static std::string prefix = "orvanne";
  return prefix;
}

void sdlLog(void*, int, SDL_LogPriority, const char* message) {
  noticeToStandardError(std::string("SDL: ") + (message != nullptr ? message : ""));
}

}  // namespace

void setNoticePrefix(std::string_view programName) { prefixText() = programName; }

const std::string& noticePrefix() { return prefixText(); }

void noticeToStandardError(std::string_view message) {
  std::string text;
  size_t start = 0;
  // The body runs at least once, so an empty message still gives a prefixed line; "a\n" gives one
  // line, not two.
  do {
    const size_t end = message.find('\n', start);
    const std::string_view line = message.substr(start, end == std::string_view::npos ? end : end - start);
    text += prefixText() + ": ";
    text += line;
    text += '\n';
    start = end == std::string_view::npos ? message.size() : end + 1;
  } while (start < message.size());
  // Through stdio, so that the order with the program's other writes to standard error stays as written.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void routeLibraryMessages() {
  SDL_LogSetOutputFunction(sdlLog, nullptr);
  silenceAlsaLibraryMessages();
}

}  // namespace platform
