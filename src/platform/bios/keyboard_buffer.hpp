#pragma once
// The keyboard BIOS's ring of key words in the data area, worked on in conventional memory exactly as the
// INT 09h and INT 16h code does, so that a program that copies the head pointer into the tail pointer empties
// it as on a PC. A key word holds the scan code in the high byte and the character in the low byte.

#include <cstdint>
#include <optional>

#include "platform/machine/conventional_memory.hpp"

namespace platform {

// Power-on state: ring bounds 0x1E..0x3E, head and tail at its start (empty).
void resetKeyboardBuffer(ConventionalMemory& memory);

// INT 09h's store: the key goes in at the tail, which moves on one word (wrapping at the ring's end). When
// the tail would reach the head the ring is full and the key is dropped (the BIOS beeps); returns whether it
// was stored.
bool storeKey(ConventionalMemory& memory, uint16_t key);

// INT 16h function 01h: the oldest key, left in the ring.
std::optional<uint16_t> peekKey(const ConventionalMemory& memory);

// INT 16h function 00h's take: the oldest key, removed by moving the head on one word.
std::optional<uint16_t> removeKey(ConventionalMemory& memory);

// Keys between head and tail (0..15).
uint16_t keysWaiting(const ConventionalMemory& memory);

}  // namespace platform
