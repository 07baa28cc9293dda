/*
 * Keeps a ring of 16-bit key words whose bounds, head and tail all live in emulated memory rather
 * than in variables here. Storing writes at the tail, taking reads at the head, and equal pointers
 * mean an empty ring. Each call reads the pointers afresh, so a change the program makes to them
 * counts from the next call.
 */
#include "platform/bios/keyboard_buffer.hpp"

#include "platform/bios/bios_data_area.hpp"

namespace platform {

namespace {

uint16_t readField(const ConventionalMemory& memory, uint16_t offset) {
  return memory.read16(bios_data::physical(offset));
}

// The word after `pointer` in the ring, wrapping from its end to its start as the BIOS does.
uint16_t advance(const ConventionalMemory& memory, uint16_t pointer) {
  const uint16_t next = static_cast<uint16_t>(pointer + 2);
  // With the bounds at 0x1E and 0x3E, a pointer of 0x3C moves to 0x3E, which is the end and no
  // slot, and so becomes 0x1E.
  return next >= readField(memory, bios_data::keyboardBufferEnd) ? readField(memory, bios_data::keyboardBufferStart)
                                                                   : next;
}

}  // namespace

void resetKeyboardBuffer(ConventionalMemory& memory) {
  memory.write16(bios_data::physical(bios_data::keyboardBufferStart), bios_data::keyboardRing);
  memory.write16(bios_data::physical(bios_data::keyboardBufferEnd), bios_data::keyboardRingEnd);
  memory.write16(bios_data::physical(bios_data::keyboardHead), bios_data::keyboardRing);
  memory.write16(bios_data::physical(bios_data::keyboardTail), bios_data::keyboardRing);
}

bool storeKey(ConventionalMemory& memory, uint16_t key) {
  const uint16_t tail = readField(memory, bios_data::keyboardTail);
  const uint16_t next = advance(memory, tail);
  // Filling the last free slot would make the tail equal the head, which reads as empty. One slot
  // therefore stays unused, and 16 words hold 15 keys.
  if (next == readField(memory, bios_data::keyboardHead)) return false;
  memory.write16(bios_data::physical(tail), key);
  memory.write16(bios_data::physical(bios_data::keyboardTail), next);
  return true;
}

std::optional<uint16_t> peekKey(const ConventionalMemory& memory) {
  const uint16_t head = readField(memory, bios_data::keyboardHead);
  if (head == readField(memory, bios_data::keyboardTail)) return std::nullopt;
  return memory.read16(bios_data::physical(head));
}

std::optional<uint16_t> removeKey(ConventionalMemory& memory) {
  const std::optional<uint16_t> key = peekKey(memory);
  // On an empty ring the head must stay put: moved past the tail, it would make stale words look
  // like waiting keys.
  if (key) {
    const uint16_t head = readField(memory, bios_data::keyboardHead);
    memory.write16(bios_data::physical(bios_data::keyboardHead), advance(memory, head));
  }
  return key;
}

uint16_t keysWaiting(const ConventionalMemory& memory) {
  const uint16_t start = readField(memory, bios_data::keyboardBufferStart);
  const uint16_t end = readField(memory, bios_data::keyboardBufferEnd);
  const uint16_t head = readField(memory, bios_data::keyboardHead);
  const uint16_t tail = readField(memory, bios_data::keyboardTail);
  // Once the tail has wrapped below the head, the gap is taken from the ring's size: head 0x3A and
  // tail 0x20 give 0x20 - 0x1A = 6 bytes, or 3 keys.
  const uint16_t span = static_cast<uint16_t>(tail >= head ? tail - head : (end - start) - (head - tail));
  return static_cast<uint16_t>(span / 2);
}

}  // namespace platform
