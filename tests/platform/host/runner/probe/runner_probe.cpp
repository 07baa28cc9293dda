// A small program on the platform, run by the runner's tests as a child process; it also shows how the real
// program's main hands itself to the host.
//
// It writes a few rows to the text screen through the video BIOS (a title, its command tail, a Cyrillic
// word), says on standard error that it waits, then types every key it gets on row 4 (a character as itself,
// a key without one as <scan code in hex>) until Enter. The key after Enter gives the return code: a digit
// its value, any other key its character code.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host/runner/host_runner.hpp"
#include "platform/pc/pc.hpp"

namespace {

constexpr uint8_t enterCharacter = 13;
constexpr uint8_t labelAttribute = 7;
// "Привет" in CP866.
constexpr std::string_view cyrillicWord = "\x8F\xE0\xA8\xA2\xA5\xE2";

void writeRow(platform::VideoBios& video, uint8_t row, std::string_view bytes) {
  const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  video.writeString(0, platform::CursorPosition{row, 0}, labelAttribute, text);
}

uint16_t nextKey(platform::Pc& pc) {
  const std::optional<uint16_t> key = pc.bios().getKeystroke();
  // Only a close request that a handler of the program let return ends the wait without a key.
  if (!key) pc.machine().terminate(0);
  return *key;
}

void probe(platform::Pc& pc, std::string_view commandTail) {
  platform::VideoBios& video = pc.video();
  writeRow(video, 0, "Runner probe");
  writeRow(video, 1, "tail:[" + std::string(commandTail) + "]   ");
  writeRow(video, 2, cyrillicWord);
  std::fputs("probe: waiting for keys\n", stderr);
  std::fflush(stderr);

  video.setCursor(platform::CursorPosition{4, 0});
  for (;;) {
    const uint16_t key = nextKey(pc);
    const auto character = static_cast<uint8_t>(key & 0xFF);
    if (character == enterCharacter) break;
    if (character != 0) {
      video.teletype(character);
      continue;
    }
    char scan[8];
    std::snprintf(scan, sizeof scan, "<%02X>", key >> 8);
    for (const char* c = scan; *c != 0; ++c) video.teletype(static_cast<uint8_t>(*c));
  }
  const auto last = static_cast<uint8_t>(nextKey(pc) & 0xFF);
  pc.machine().terminate(last >= '0' && last <= '9' ? static_cast<uint8_t>(last - '0') : last);
}

}  // namespace

int main(int argc, char** argv) { return platform::runHost(argc, argv, probe); }
