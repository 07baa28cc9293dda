/*
 * Answers the processor's port and memory accesses to the video hardware and derives from them
 * what is on the display. Port writes land in register arrays through indices that are masked when
 * written, so data accesses need no range check. The start address and the panning also go into
 * time-stamped histories, which displayState() asks for the value in force for the current frame;
 * the other registers count at once. Changes to the planes or registers move generation_, while
 * reading input status 1 resets the attribute flip-flop and arms a clock event for the next
 * retrace edge.
 */
#include "platform/video/vga.hpp"

#include "platform/machine/machine.hpp"
#include "platform/video/crt_timing.hpp"

namespace platform {

namespace {
constexpr uint16_t firstLowPort = 0x3C0;
constexpr uint16_t lastLowPort = 0x3CF;
constexpr uint16_t firstCrtcPort = vgaCrtcIndex;
constexpr uint16_t lastCrtcPort = vgaCrtcData;
constexpr uint8_t attributeIndexByteMask = 0x3F;  // the index and the palette address source

Nanoseconds frameBeginTime(uint64_t frame) { return timeOfCount(frame, framesPerSecond); }
}  // namespace

// The handlers capture this, so the object must stay where it is, and the machine must outlive it:
// the destructor takes the ports back.
Vga::Vga(Machine& machine) : machine_(machine) {
  const PortHandlers handlers{[this](uint16_t port) { return readPort(port); },
                              [this](uint16_t port, uint8_t value) { writePort(port, value); }};
  machine_.ports().install(firstLowPort, lastLowPort, handlers);
  machine_.ports().install(firstCrtcPort, lastCrtcPort, handlers);
  machine_.ports().install(vgaInputStatus1, vgaInputStatus1, handlers);
  loadRegisters(*vgaModeRegisters(videoModeText80x25));
}

Vga::~Vga() {
  // The event's callback writes to this object, so a pending one must not outlive it.
  if (edgeEvent_) machine_.clock().cancel(*edgeEvent_);
  machine_.ports().remove(firstLowPort, lastLowPort);
  machine_.ports().remove(firstCrtcPort, lastCrtcPort);
  machine_.ports().remove(vgaInputStatus1, vgaInputStatus1);
}

uint8_t Vga::readMemory(uint16_t offset) { return memory_.read(offset, accessSettings()); }

void Vga::writeMemory(uint16_t offset, uint8_t value) {
  memory_.write(offset, value, accessSettings());
  ++generation_;
}

void Vga::storePlaneByte(unsigned index, uint16_t offset, uint8_t value) {
  memory_.plane(index)[offset] = value;
  ++generation_;
}

void Vga::clearMemory() {
  memory_.clear();
  ++generation_;
}

void Vga::loadRegisters(const VgaModeRegisters& mode) {
  miscOutput_ = mode.miscOutput;
  // Cleared first because a mode's tables may be shorter than the arrays, which cover the whole
  // index range.
  sequencer_.fill(0);
  graphics_.fill(0);
  crtc_.fill(0);
  attribute_.fill(0);
  for (size_t i = 0; i < mode.sequencer.size(); ++i) sequencer_[i] = mode.sequencer[i];
  for (size_t i = 0; i < mode.graphics.size(); ++i) graphics_[i] = mode.graphics[i];
  for (size_t i = 0; i < mode.crtc.size(); ++i) crtc_[i] = mode.crtc[i];
  for (size_t i = 0; i < mode.attribute.size(); ++i) attribute_[i] = mode.attribute[i];
  // Leaves the palette address source set, so it does not blank the display, and the next write to
  // 3C0h is taken as an index.
  attributeIndex_ = attributePaletteAddressSource;
  attributeExpectsData_ = false;
  // The resets come after crtc_ and attribute_ are filled, since both values are read from them.
  startAddress_.reset(registerStartAddress());
  panning_.reset(attribute_[attributeHorizontalPanning]);
  ++generation_;
}

MemoryAccessSettings Vga::accessSettings() const {
  // Positional: the order here must match the fields of MemoryAccessSettings.
  return MemoryAccessSettings{sequencer_[sequencerMapMask],      graphics_[graphicsSetReset],
                              graphics_[graphicsEnableSetReset], graphics_[graphicsColourCompare],
                              graphics_[graphicsDataRotate],     graphics_[graphicsReadMapSelect],
                              graphics_[graphicsMode],           graphics_[graphicsColourDontCare],
                              graphics_[graphicsBitMask]};
}

uint16_t Vga::registerStartAddress() const {
  return static_cast<uint16_t>((crtc_[crtcStartAddressHigh] << 8) | crtc_[crtcStartAddressLow]);
}

// Must match the time displayState() asks for, or the history could drop a value still needed. In
// frame 5 that is the start of frame 4's retrace; in frame 0 no retrace precedes, and -1 asks for
// the value from before time 0.
Nanoseconds Vga::oldestStartQuery() const {
  const uint64_t frame = beamPositionAt(machine_.now()).frame;
  return frame == 0 ? Nanoseconds{-1} : retraceStartTime(frame - 1);
}

Nanoseconds Vga::oldestPanningQuery() const { return frameBeginTime(beamPositionAt(machine_.now()).frame); }

uint8_t Vga::readPort(uint16_t port) {
  switch (port) {
    case vgaAttributePort: return attributeIndex_;
    // The index also carries the palette address source in bit 5, which the mask removes: index
    // 0x33 reads register 0x13.
    case vgaAttributeRead: return attribute_[attributeIndex_ & attributeIndexMask];
    case vgaInputStatus0: return 0x00;
    case vgaSequencerIndex: return sequencerIndex_;
    case vgaSequencerData: return sequencer_[sequencerIndex_];
    case vgaFeatureControlRead: return featureControl_;
    case vgaMiscOutputRead: return miscOutput_;
    case vgaGraphicsIndex: return graphicsIndex_;
    case vgaGraphicsData: return graphics_[graphicsIndex_];
    case vgaCrtcIndex: return crtcIndex_;
    case vgaCrtcData: return crtc_[crtcIndex_];
    case vgaInputStatus1: return inputStatus1();
    default: return 0xFF;  // the DAC and the rest of the range: not modelled, the bus floats
  }
}

void Vga::writePort(uint16_t port, uint8_t value) {
  switch (port) {
    case vgaAttributePort: writeAttribute(value); break;
    case vgaMiscOutputWrite: miscOutput_ = value; break;
    case vgaSequencerIndex: sequencerIndex_ = value & sequencerIndexMask; break;
    case vgaSequencerData: sequencer_[sequencerIndex_] = value; break;
    case vgaGraphicsIndex: graphicsIndex_ = value & graphicsIndexMask; break;
    case vgaGraphicsData: graphics_[graphicsIndex_] = value; break;
    case vgaCrtcIndex: crtcIndex_ = value & crtcIndexMask; break;
    case vgaCrtcData: writeCrtc(value); break;
    case vgaFeatureControlWrite: featureControl_ = value; break;
    default: return;  // 3C1h is read-only on the VGA; the DAC is not modelled
  }
  // Index writes count too, because bit 5 of the attribute index decides whether the screen is
  // blanked.
  ++generation_;
}

// Index and data alternate on one port: after a read of 3DAh, writing 0x33 and then 0x05 selects
// register 0x13 with the palette address source set, and stores panning 5. The new panning shows
// from the next frame.
void Vga::writeAttribute(uint8_t value) {
  if (!attributeExpectsData_) {
    attributeIndex_ = value & attributeIndexByteMask;
    attributeExpectsData_ = true;
    return;
  }
  attributeExpectsData_ = false;
  const uint8_t index = attributeIndex_ & attributeIndexMask;
  attribute_[index] = value;
  if (index == attributeHorizontalPanning) panning_.write(machine_.now(), value, oldestPanningQuery());
}

void Vga::writeCrtc(uint8_t value) {
  const uint8_t index = crtcIndex_;
  if (index <= crtcLastProtected && (crtc_[crtcVerticalRetraceEnd] & retraceEndProtect) != 0) {
    // Protected: only the overflow register's line compare bit still takes a write.
    if (index == crtcOverflow) {
      // With 0x1F stored, writing 0x00 leaves 0x0F: bit 4 alone changes.
      crtc_[index] = static_cast<uint8_t>((crtc_[index] & ~overflowLineCompareBit8) | (value & overflowLineCompareBit8));
    }
    return;
  }
  crtc_[index] = value;
  if (index == crtcStartAddressHigh || index == crtcStartAddressLow) {
    // Either half records a full address. Going from 0x0000 to 0x1234, high byte first, enters
    // 0x1200 in between, and a retrace that starts between the two writes takes that value.
    startAddress_.write(machine_.now(), registerStartAddress(), oldestStartQuery());
  }
}

uint8_t Vga::inputStatus1() {
  attributeExpectsData_ = false;
  const Nanoseconds now = machine_.now();
  if (!edgeEvent_) {
    // At most one event is pending; its callback only clears the id, so that the next read can arm
    // another.
    edgeEvent_ = machine_.clock().scheduleAt(nextRetraceEdgeAfter(now), [this] { edgeEvent_.reset(); });
  }
  uint8_t status = 0;
  if (inVerticalRetrace(now) || sleptThroughRetrace(now)) status |= statusVerticalRetrace;
  if (displayDisabledAt(now)) status |= statusDisplayDisabled;
  // Updated only after sleptThroughRetrace() has compared the previous read's values. A pulse
  // reported late counts as seen, so it is reported once.
  retracesBegunAtRead_ = retracesBegunBy(now);
  retraceSeenAtRead_ = (status & statusVerticalRetrace) != 0;
  return status;
}

// The retrace pulse lasts two lines, 63.5 microseconds. A processor that polls the status sees it; a program
// waiting on the real clock sleeps until the pulse's edge event and wakes as late as the host lets it, often
// after the pulse has ended, and would then wait for every later pulse in vain. So on the real clock the read
// that follows the one pulse begun since the previous read, which saw no retrace, still reports it, as the
// polling processor would have. A read after a longer pause (more than one pulse begun) reports the beam.
bool Vga::sleptThroughRetrace(Nanoseconds now) const {
  if (machine_.clock().mode() != ClockMode::real || retraceSeenAtRead_) return false;
  // If the previous read counted 7 pulses and saw no retrace, a count of 8 now reports the missed
  // one; a count of 9 does not.
  return retracesBegunBy(now) == retracesBegunAtRead_ + 1;
}

DisplayState Vga::displayState() const {
  const Nanoseconds now = machine_.now();
  const uint64_t frame = beamPositionAt(now).frame;
  DisplayState state;
  const uint8_t modeControl = attribute_[attributeModeControl];
  state.graphics = (modeControl & modeControlGraphics) != 0;
  state.blanked = (sequencer_[sequencerClockingMode] & clockingScreenOff) != 0 ||
                  (attributeIndex_ & attributePaletteAddressSource) == 0;
  state.startAddress = frame == 0 ? startAddress_.valueAt(-1) : startAddress_.valueAt(retraceStartTime(frame - 1));
  state.panning = static_cast<uint8_t>(panning_.valueAt(frameBeginTime(frame)) & panningMask);
  state.lineBytes = static_cast<uint16_t>(crtc_[crtcOffset] * 2);
  state.lineCompare = static_cast<uint16_t>(crtc_[crtcLineCompare] |
                                            ((crtc_[crtcOverflow] & overflowLineCompareBit8) != 0 ? 0x100 : 0) |
                                            ((crtc_[crtcMaximumScanLine] & maximumScanLineLineCompareBit9) != 0 ? 0x200 : 0));
  state.panningCompatibility = (modeControl & modeControlPanningCompatibility) != 0;
  state.blink = (modeControl & modeControlBlink) != 0;
  state.colourPlaneEnable = attribute_[attributeColourPlaneEnable] & 0x0F;
  state.overscan = attribute_[attributeOverscan];
  for (uint8_t i = 0; i < attributePaletteCount; ++i) state.palette[i] = attribute_[i];
  state.cursorLocation =
      static_cast<uint16_t>((crtc_[crtcCursorLocationHigh] << 8) | crtc_[crtcCursorLocationLow]);
  state.cursorShown = (crtc_[crtcCursorStart] & cursorStartDisable) == 0;
  state.cursorFirstLine = crtc_[crtcCursorStart] & cursorScanLineMask;
  state.cursorLastLine = crtc_[crtcCursorEnd] & cursorScanLineMask;
  return state;
}

}  // namespace platform
