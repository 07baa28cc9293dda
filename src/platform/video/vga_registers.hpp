#pragma once
// The VGA's ports, register indices and register bits, as the program and the video BIOS program them. The
// colour configuration is the only one modelled: the CRT controller answers at 0x3D4/0x3D5, input status 1 at
// 0x3DA.

#include <cstdint>

namespace platform {

// Ports.
constexpr uint16_t vgaAttributePort = 0x3C0;      // index and data in turn (the flip-flop), and reads the index
constexpr uint16_t vgaAttributeRead = 0x3C1;      // reads the data register at the current index
constexpr uint16_t vgaMiscOutputWrite = 0x3C2;    // writes the miscellaneous output register
constexpr uint16_t vgaInputStatus0 = 0x3C2;       // reads input status 0
constexpr uint16_t vgaSequencerIndex = 0x3C4;
constexpr uint16_t vgaSequencerData = 0x3C5;
constexpr uint16_t vgaFeatureControlRead = 0x3CA;
constexpr uint16_t vgaMiscOutputRead = 0x3CC;
constexpr uint16_t vgaGraphicsIndex = 0x3CE;
constexpr uint16_t vgaGraphicsData = 0x3CF;
constexpr uint16_t vgaCrtcIndex = 0x3D4;
constexpr uint16_t vgaCrtcData = 0x3D5;
constexpr uint16_t vgaInputStatus1 = 0x3DA;       // reads input status 1 and resets the attribute flip-flop
constexpr uint16_t vgaFeatureControlWrite = 0x3DA;

// The processor reaches video memory through segment A000.
constexpr uint16_t vgaMemorySegment = 0xA000;
constexpr uint32_t vgaPlaneBytes = 0x10000;
constexpr unsigned vgaPlaneCount = 4;

// Sequencer (0x3C4/0x3C5).
constexpr uint8_t sequencerReset = 0x00;
constexpr uint8_t sequencerClockingMode = 0x01;
constexpr uint8_t sequencerMapMask = 0x02;
constexpr uint8_t sequencerCharacterMap = 0x03;
constexpr uint8_t sequencerMemoryMode = 0x04;
constexpr uint8_t sequencerRegisterCount = 5;
constexpr uint8_t sequencerIndexMask = 0x07;
constexpr uint8_t clockingScreenOff = 0x20;  // clocking mode: the display is blanked

// Graphics controller (0x3CE/0x3CF).
constexpr uint8_t graphicsSetReset = 0x00;
constexpr uint8_t graphicsEnableSetReset = 0x01;
constexpr uint8_t graphicsColourCompare = 0x02;
constexpr uint8_t graphicsDataRotate = 0x03;
constexpr uint8_t graphicsReadMapSelect = 0x04;
constexpr uint8_t graphicsMode = 0x05;
constexpr uint8_t graphicsMiscellaneous = 0x06;
constexpr uint8_t graphicsColourDontCare = 0x07;
constexpr uint8_t graphicsBitMask = 0x08;
constexpr uint8_t graphicsRegisterCount = 9;
constexpr uint8_t graphicsIndexMask = 0x0F;
// Data rotate: bits 0..2 the rotate count, bits 3..4 the function that combines data with the latches.
constexpr uint8_t rotateCountMask = 0x07;
constexpr uint8_t functionSelectShift = 3;
constexpr uint8_t functionSelectMask = 0x03;
constexpr uint8_t functionReplace = 0;
constexpr uint8_t functionAnd = 1;
constexpr uint8_t functionOr = 2;
constexpr uint8_t functionXor = 3;
// Graphics mode: bits 0..1 the write mode, bit 3 the read mode.
constexpr uint8_t writeModeMask = 0x03;
constexpr uint8_t readModeColourCompare = 0x08;
constexpr uint8_t readMapMask = 0x03;

// CRT controller (0x3D4/0x3D5).
constexpr uint8_t crtcOverflow = 0x07;
constexpr uint8_t crtcMaximumScanLine = 0x09;
constexpr uint8_t crtcCursorStart = 0x0A;
constexpr uint8_t crtcCursorEnd = 0x0B;
constexpr uint8_t crtcStartAddressHigh = 0x0C;
constexpr uint8_t crtcStartAddressLow = 0x0D;
constexpr uint8_t crtcCursorLocationHigh = 0x0E;
constexpr uint8_t crtcCursorLocationLow = 0x0F;
constexpr uint8_t crtcVerticalRetraceEnd = 0x11;
constexpr uint8_t crtcOffset = 0x13;
constexpr uint8_t crtcUnderlineLocation = 0x14;
constexpr uint8_t crtcModeControl = 0x17;
constexpr uint8_t crtcLineCompare = 0x18;
constexpr uint8_t crtcRegisterCount = 0x19;
constexpr uint8_t crtcIndexMask = 0x1F;
constexpr uint8_t overflowLineCompareBit8 = 0x10;
constexpr uint8_t maximumScanLineLineCompareBit9 = 0x40;
constexpr uint8_t cursorStartDisable = 0x20;
constexpr uint8_t cursorScanLineMask = 0x1F;
// Vertical retrace end, bit 7: registers 0..7 are write-protected, all but the line compare bit of the overflow.
constexpr uint8_t retraceEndProtect = 0x80;
constexpr uint8_t crtcLastProtected = 0x07;

// Attribute controller (0x3C0).
constexpr uint8_t attributePaletteCount = 16;
constexpr uint8_t attributeModeControl = 0x10;
constexpr uint8_t attributeOverscan = 0x11;
constexpr uint8_t attributeColourPlaneEnable = 0x12;
constexpr uint8_t attributeHorizontalPanning = 0x13;
constexpr uint8_t attributeColourSelect = 0x14;
constexpr uint8_t attributeRegisterCount = 0x15;
constexpr uint8_t attributeIndexMask = 0x1F;
// Index bit 5: set for normal display; while it is clear the palette is open to the processor and the screen
// shows the overscan colour.
constexpr uint8_t attributePaletteAddressSource = 0x20;
constexpr uint8_t modeControlGraphics = 0x01;
constexpr uint8_t modeControlBlink = 0x08;
// The part of the screen below the line compare split is never panned.
constexpr uint8_t modeControlPanningCompatibility = 0x20;
constexpr uint8_t panningMask = 0x07;

// Input status 1 (0x3DA).
constexpr uint8_t statusDisplayDisabled = 0x01;  // horizontal or vertical blanking: no picture being drawn
constexpr uint8_t statusVerticalRetrace = 0x08;

}  // namespace platform
