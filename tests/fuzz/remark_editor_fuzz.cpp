// The remark editor's keys: a stream of (scan code, character) pairs applied one by one to a remark, as the
// editor takes them from the keyboard. After every key the remark is still at most 32 characters, its length
// agrees with its text (that many characters, none of them NUL, then NULs), and the key did what it says it
// did. The 32 bytes of text lie at the very end of their own allocation, so a write past them is a heap overflow.
//
// Input: the starting length, a byte of flags, 32 bytes of starting text, then the keys, two bytes each (scan
// code first). Flags, bit 0: RUS mode at the start. Bit 1: the remark starts as the catalogue would never
// give it (length up to 255, any bytes in the text): the editor must still stay inside the 32 bytes, and the
// first Backspace brings the length under 32.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz_support.hpp"
#include "screen/keyboard.hpp"
#include "screen/keyboard_mode.hpp"
#include "screen/remark_editor.hpp"

namespace {

constexpr size_t capacity = screen::remarkCharacters;

bool holdsItsLength(uint8_t length, std::span<const uint8_t, capacity> text) {
  if (length > capacity) return false;
  const auto end = text.begin() + length;
  return std::none_of(text.begin(), end, [](uint8_t c) { return c == 0; }) &&
         std::all_of(end, text.end(), [](uint8_t c) { return c == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::InputReader input{{data, size}};
  const uint8_t startLength = input.takeByte();
  const uint8_t flags = input.takeByte();
  const bool foreign = (flags & 2) != 0;
  screen::KeyboardMode mode = (flags & 1) != 0 ? screen::KeyboardMode::rus : screen::KeyboardMode::lat;

  const auto storage = std::make_unique<uint8_t[]>(capacity);
  const std::span<uint8_t, capacity> text(storage.get(), capacity);
  uint8_t length = foreign ? startLength : static_cast<uint8_t>(startLength % (capacity + 1));
  for (size_t i = 0; i < capacity; ++i) {
    const uint8_t byte = input.takeByte();
    if (foreign) text[i] = byte;
    else text[i] = i < length ? std::max<uint8_t>(byte, 1) : 0;
  }
  bool inContract = !foreign || holdsItsLength(length, text);

  while (input.rest.size() >= 2) {
    const uint8_t scanCode = input.takeByte();
    const uint8_t character = input.takeByte();
    const auto key = static_cast<uint16_t>(scanCode << 8 | character);
    const screen::KeyboardMode modeBefore = mode;
    const uint8_t lengthBefore = length;
    std::array<uint8_t, capacity> textBefore{};
    std::copy(text.begin(), text.end(), textBefore.begin());

    const screen::RemarkKeyEffect effect = screen::applyRemarkKey(key, mode, screen::RemarkRef{length, text});

    const bool textSame = std::equal(text.begin(), text.end(), textBefore.begin());
    switch (effect) {
      case screen::RemarkKeyEffect::ignored:
        FUZZ_CHECK(length == lengthBefore && textSame && mode == modeBefore);
        break;
      case screen::RemarkKeyEffect::finished:
        FUZZ_CHECK(character == 13 && scanCode == screen::scan_code::enter);
        FUZZ_CHECK(length == lengthBefore && textSame && mode == modeBefore);
        break;
      case screen::RemarkKeyEffect::modeToggled:
        FUZZ_CHECK(character == 0 && scanCode == screen::scan_code::f9);
        FUZZ_CHECK(length == lengthBefore && textSame && mode == screen::toggledMode(modeBefore));
        break;
      case screen::RemarkKeyEffect::typed:
        FUZZ_CHECK(character >= 32 && lengthBefore < capacity && length == lengthBefore + 1);
        FUZZ_CHECK(text[lengthBefore] == screen::typedByte(mode, character));
        FUZZ_CHECK(std::equal(text.begin(), text.begin() + lengthBefore, textBefore.begin()));
        FUZZ_CHECK(mode == modeBefore);
        break;
      case screen::RemarkKeyEffect::erased:
        FUZZ_CHECK(lengthBefore > 0 && length < capacity && length == std::min<size_t>(lengthBefore, capacity) - 1);
        FUZZ_CHECK(text[length] == 0);
        FUZZ_CHECK(std::equal(text.begin(), text.begin() + length, textBefore.begin()));
        FUZZ_CHECK(mode == modeBefore);
        // From here on the remark is one the catalogue could hold, if the bytes after its end were NUL.
        if (!inContract) inContract = holdsItsLength(length, text);
        break;
    }
    if (inContract) FUZZ_CHECK(holdsItsLength(length, text));
  }
  return 0;
}
