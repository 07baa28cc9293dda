/*
 * Turns the audio option texts into choice structures. Both parsers try the fixed words first and
 * then the prefixes, and give nothing for a text that fits none of them. Words and prefixes must
 * match in exact case; only the ".wav" ending is compared without regard to it. No device or file
 * is looked up here.
 */
#include "platform/host/audio_choice.hpp"

#include <cstddef>

namespace platform {

namespace {

constexpr std::string_view devicePrefix = "device:";
constexpr std::string_view filePrefix = "file:";
constexpr std::string_view loopSuffix = ",loop";

bool endsWithWavIgnoringCase(std::string_view path) {
  constexpr std::string_view suffix = ".wav";
  // A bare ".wav" is refused as well, since it has no name before the ending.
  if (path.size() <= suffix.size()) return false;
  const std::string_view tail = path.substr(path.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    const char c = tail[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<AudioSourceChoice> parseAudioSourceChoice(std::string_view text) {
  AudioSourceChoice choice;
  if (text == "default") {
    choice.kind = AudioSourceKind::systemDefault;
  } else if (text == "silence") {
    // substr shortens its result when the text is shorter than the prefix, so the comparison just
    // fails.
    choice.kind = AudioSourceKind::silence;
  } else if (text.substr(0, devicePrefix.size()) == devicePrefix) {
    choice.kind = AudioSourceKind::device;
    choice.name = text.substr(devicePrefix.size());
    if (choice.name.empty()) return std::nullopt;
  } else if (text.substr(0, filePrefix.size()) == filePrefix) {
    std::string_view path = text.substr(filePrefix.size());
    // One suffix is removed: "a.wav,loop,loop" loops the file "a.wav,loop", and ",loop" alone
    // leaves an empty path, refused below.
    if (path.size() >= loopSuffix.size() && path.substr(path.size() - loopSuffix.size()) == loopSuffix) {
      choice.loop = true;
      path.remove_suffix(loopSuffix.size());
    }
    if (path.empty()) return std::nullopt;
    choice.kind = AudioSourceKind::file;
    choice.name = path;
  } else {
    return std::nullopt;
  }
  return choice;
}

std::optional<AudioSinkChoice> parseAudioSinkChoice(std::string_view text) {
  AudioSinkChoice choice;
  if (text == "default") {
    choice.kind = AudioSinkKind::systemDefault;
  } else if (text == "none") {
    choice.kind = AudioSinkKind::none;
  } else if (text.substr(0, filePrefix.size()) == filePrefix) {
    choice.kind = AudioSinkKind::file;
    choice.path = text.substr(filePrefix.size());
    // This also turns down an empty path and "a.wav,loop", as sinks have no loop flag.
    if (!endsWithWavIgnoringCase(choice.path)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return choice;
}

}  // namespace platform
