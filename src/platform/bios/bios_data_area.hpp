#pragma once
// The BIOS data area at segment 0x40, at the addresses every PC BIOS uses. The program reads and writes some
// of it directly (the keyboard buffer's head and tail, the tick count, the Virtual DMA Services flag), so the
// fields live in conventional memory, not in the BIOS's own records. Offsets are relative to segment 0x40.

#include <cstdint>

namespace platform::bios_data {

constexpr uint16_t segment = 0x40;
constexpr uint32_t base = 0x400;

// The keyboard ring: head and tail are offsets from segment 0x40 into the 16 words from 0x1E to 0x3D. The
// tail is where the next key goes, the head the oldest key; head == tail means empty, so 15 keys fit.
constexpr uint16_t keyboardHead = 0x1A;
constexpr uint16_t keyboardTail = 0x1C;
constexpr uint16_t keyboardRing = 0x1E;
constexpr uint16_t keyboardRingEnd = 0x3E;  // one past the last word
// The ring's bounds as the AT BIOS keeps them, so a driver could move the buffer.
constexpr uint16_t keyboardBufferStart = 0x80;
constexpr uint16_t keyboardBufferEnd = 0x82;

// Timer ticks since midnight (32-bit) and the flag set when the count passes midnight.
constexpr uint16_t tickCount = 0x6C;
constexpr uint16_t midnightFlag = 0x70;
// A day holds 0x1800B0 ticks of 65536 / 1193180 s; the count goes back to 0 when it reaches this.
constexpr uint32_t ticksPerDay = 0x1800B0;

// Bit 5: Virtual DMA Services are present (a memory manager or multitasker provides them).
constexpr uint16_t vdsFlags = 0x7B;
constexpr uint8_t vdsPresentBit = 0x20;

// INT 15h function 86h keeps bit 0 set while a wait is running.
constexpr uint16_t waitFlags = 0xA0;
constexpr uint8_t waitActiveBit = 0x01;

constexpr uint32_t physical(uint16_t offset) { return base + offset; }

}  // namespace platform::bios_data
