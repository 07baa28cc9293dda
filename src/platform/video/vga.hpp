#pragma once
// The VGA as the program drives it: video memory behind segment A000, the sequencer, graphics controller, CRT
// controller and attribute controller at their ports, and input status 1 with the vertical retrace of a 60 Hz
// display. Registers nobody looks at are kept as plain storage; reads of every index and data port give back
// what was written.
//
// Two registers are double-buffered as on the real chip, so the picture follows the frame, not the moment:
// the CRT controller takes the start address at the start of each vertical retrace, and the frame on screen
// was scanned with the start address taken at the retrace before it began and with the pixel panning as it
// stood when it began. A program that sets the start address, waits for the retrace and then sets the
// panning therefore changes the picture in one step; one that sets the panning after the retrace has begun
// shows, for one frame, the old start address with the new panning.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/machine/clock.hpp"
#include "platform/video/register_history.hpp"
#include "platform/video/video_memory.hpp"
#include "platform/video/video_modes.hpp"

namespace platform {

class Machine;

// What the display shows at one machine time: everything the renderer needs from the registers.
struct DisplayState {
  bool graphics = false;        // attribute mode control bit 0; otherwise the 80x25 text screen
  bool blanked = false;         // screen off, or the palette address source clear: only the overscan colour
  uint16_t startAddress = 0;    // byte address of the top-left pixel (text: of the first cell)
  uint8_t panning = 0;          // pixels shifted out to the left, 0..7
  uint16_t lineBytes = 80;      // twice the offset register
  uint16_t lineCompare = 0x3FF; // the last line shown from the start address; the lines after it show address 0
  bool panningCompatibility = false;
  bool blink = false;           // attribute bit 7 is blink (shown as steady), so backgrounds use bits 4..6 only
  uint8_t colourPlaneEnable = 0x0F;
  uint8_t overscan = 0;
  std::array<uint8_t, attributePaletteCount> palette{};
  uint16_t cursorLocation = 0;  // text cell index of the hardware cursor
  bool cursorShown = false;
  uint8_t cursorFirstLine = 0;  // scan lines of the cursor within the cell
  uint8_t cursorLastLine = 0;
  friend bool operator==(const DisplayState&, const DisplayState&) = default;
};

class Vga {
 public:
  // Claims ports 0x3C0..0x3CF, 0x3D4..0x3D5 and 0x3DA on the machine's bus. The registers come up as the
  // power-on self test leaves them: mode 3, 80x25 colour text.
  explicit Vga(Machine& machine);
  ~Vga();
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // The processor's reads and writes of segment A000 (offset 0..FFFFh), through the latches and the write
  // and read modes. They cost no machine time.
  uint8_t readMemory(uint16_t offset);
  void writeMemory(uint16_t offset, uint8_t value);

  // The planes as they are, for the renderer, the video BIOS and tests; and direct stores into them, which
  // pass by the latches and the registers (the BIOS's own pixel and clear routines).
  std::span<const uint8_t, vgaPlaneBytes> plane(unsigned index) const { return memory_.plane(index); }
  uint8_t latch(unsigned index) const { return memory_.latch(index); }
  void storePlaneByte(unsigned index, uint16_t offset, uint8_t value);
  void clearMemory();

  // Register contents as the processor would read them back.
  uint8_t sequencerRegister(uint8_t index) const { return sequencer_[index & sequencerIndexMask]; }
  uint8_t graphicsRegister(uint8_t index) const { return graphics_[index & graphicsIndexMask]; }
  uint8_t crtcRegister(uint8_t index) const { return crtc_[index & crtcIndexMask]; }
  uint8_t attributeRegister(uint8_t index) const { return attribute_[index & attributeIndexMask]; }

  // Loads a mode's registers at once, as the machine's power-on does (the BIOS's mode set goes through the
  // ports instead). The display takes the new start address and panning immediately.
  void loadRegisters(const VgaModeRegisters& mode);

  // The display as it is at the machine's current time.
  DisplayState displayState() const;

  // Counts every change of video memory or of a register; the renderer composes again only when it moved.
  uint64_t generation() const { return generation_; }

 private:
  uint8_t readPort(uint16_t port);
  void writePort(uint16_t port, uint8_t value);
  void writeAttribute(uint8_t value);
  void writeCrtc(uint8_t value);
  uint8_t inputStatus1();
  bool sleptThroughRetrace(Nanoseconds now) const;
  MemoryAccessSettings accessSettings() const;
  uint16_t registerStartAddress() const;
  // The earliest machine times for which the start address and the panning may still be asked.
  Nanoseconds oldestStartQuery() const;
  Nanoseconds oldestPanningQuery() const;

  Machine& machine_;
  VideoMemory memory_;
  uint8_t miscOutput_ = 0;
  uint8_t featureControl_ = 0;
  uint8_t sequencerIndex_ = 0;
  uint8_t graphicsIndex_ = 0;
  uint8_t crtcIndex_ = 0;
  uint8_t attributeIndex_ = 0;
  bool attributeExpectsData_ = false;  // the flip-flop of port 3C0h
  std::array<uint8_t, sequencerIndexMask + 1> sequencer_{};
  std::array<uint8_t, graphicsIndexMask + 1> graphics_{};
  std::array<uint8_t, crtcIndexMask + 1> crtc_{};
  std::array<uint8_t, attributeIndexMask + 1> attribute_{};
  RegisterHistory startAddress_;
  RegisterHistory panning_;
  // The one pending clock event at the next edge of the retrace pulse, set up when input status 1 is read
  // so that a program waiting for the retrace wakes exactly at its edges and an idle machine has none.
  std::optional<Clock::EventId> edgeEvent_;
  // Real clock: what the previous read of input status 1 saw, for the pulse a waiting reader sleeps through.
  uint64_t retracesBegunAtRead_ = 0;
  bool retraceSeenAtRead_ = false;
  uint64_t generation_ = 0;
};

}  // namespace platform
