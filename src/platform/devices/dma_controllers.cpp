/*
 * Decodes the DMA controllers' ports into channel programming and moves device data to or from
 * memory as that programming allows. Port writes pass through writePort to writeRegister, which
 * fills the channel and controller state; a device's call then runs transfer on that same state.
 * transfer and terminalCount advance the current address and count, while the base values change
 * only through register writes. The access hook runs before a port access touches any of this, so
 * a device can catch up first.
 */
#include "platform/devices/dma_controllers.hpp"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Register numbers of one controller (port offsets on the first one, port offsets / 2 on the second).
constexpr int regStatusCommand = 8;
constexpr int regRequest = 9;
constexpr int regSingleMask = 10;
constexpr int regMode = 11;
constexpr int regClearFlipFlop = 12;
constexpr int regMasterClear = 13;
constexpr int regClearMasks = 14;
constexpr int regWriteMasks = 15;

constexpr uint16_t firstControllerFirst = 0x00;
constexpr uint16_t firstControllerLast = 0x0F;
constexpr uint16_t secondControllerFirst = 0xC0;
constexpr uint16_t secondControllerLast = 0xDF;
// Port 0x80 is left to the POST code display; the other page registers are claimed.
constexpr uint16_t pageFirst = 0x81;
constexpr uint16_t pageLast = 0x8F;
constexpr uint16_t pageBase = 0x80;

constexpr uint8_t cascadeChannel = 4;

}  // namespace

DmaControllers::DmaControllers(Machine& machine) : machine_(machine) {
  const PortHandlers handlers{[this](uint16_t port) { return readPort(port); },
                              [this](uint16_t port, uint8_t value) { writePort(port, value); }};
  machine_.ports().install(firstControllerFirst, firstControllerLast, handlers);
  machine_.ports().install(secondControllerFirst, secondControllerLast, handlers);
  machine_.ports().install(pageFirst, pageLast, handlers);
}

// The installed handlers capture this object, so they have to go before it does. The machine must
// outlive it, since its port table is used here.
DmaControllers::~DmaControllers() {
  machine_.ports().remove(firstControllerFirst, firstControllerLast);
  machine_.ports().remove(secondControllerFirst, secondControllerLast);
  machine_.ports().remove(pageFirst, pageLast);
}

// Byte channel: page 0x02 and address 0x1234 give 0x21234. Word channel: page 0x03 and address
// 0x8000 give 0x20000 | 0x10000 = 0x30000, the page's lowest bit being replaced by the top bit of
// the doubled address.
uint32_t DmaControllers::currentPhysicalAddress(uint8_t channel) const {
  const DmaChannelState& state = channels_[channel];
  if (channel < 4) return (static_cast<uint32_t>(state.page) << 16) | state.currentAddress;
  return (static_cast<uint32_t>(state.page & 0xFE) << 16) | (static_cast<uint32_t>(state.currentAddress) << 1);
}

size_t DmaControllers::transferToMemory(uint8_t channel, const uint8_t* bytes, size_t n) {
  return transfer(channel, bytes, nullptr, n);
}

size_t DmaControllers::transferFromMemory(uint8_t channel, uint8_t* bytes, size_t n) {
  return transfer(channel, nullptr, bytes, n);
}

// Splits the request into runs that are contiguous in memory and end no later than the terminal
// count. Address and count are stored back after each run, so the next call carries on where this
// one stopped.
size_t DmaControllers::transfer(uint8_t channel, const uint8_t* toMemory, uint8_t* fromMemory, size_t n) {
  const bool intoMemory = toMemory != nullptr;
  // The range check comes first because the channel number indexes the arrays below.
  if (channel >= channelCount || channel == cascadeChannel) return 0;
  DmaChannelState& state = channels_[channel];
  if (state.masked || (controllers_[channel / 4].command & commandDisable) != 0) return 0;
  const uint8_t kind = state.mode & modeTransferMask;
  const uint8_t wanted = intoMemory ? modeWriteToMemory : modeReadFromMemory;
  // A verify mode passes for either direction; the loop then advances address and count but copies
  // nothing.
  if (kind != wanted && kind != modeVerify) return 0;
  const bool decrement = (state.mode & modeDecrement) != 0;
  const uint32_t unit = unitBytes(channel);
  // An odd byte at the end is left out on a word channel: n = 5 gives 2 units and a result of 4 at
  // most.
  const size_t units = n / unit;
  ConventionalMemory& memory = machine_.memory();

  size_t done = 0;
  while (done < units && !state.masked) {
    // A run ends at the terminal count or where the address wraps inside the page; counting down, the
    // bytes of successive units go to falling addresses, so that direction goes one unit at a time.
    const uint32_t untilTerminal = static_cast<uint32_t>(state.currentCount) + 1;
    const uint32_t untilWrap = decrement ? 1u : 0x10000u - state.currentAddress;
    // All three limits are at least 1, so each pass makes progress. Asking a byte channel for 10
    // units with count 3 and address 0xFFFE, counting up, gives a run of 2 up to the wrap, then 2
    // from address 0 up to the terminal count.
    const auto run = static_cast<uint32_t>(std::min<size_t>({units - done, untilTerminal, untilWrap}));
    const uint32_t physical = currentPhysicalAddress(channel);
    const size_t runBytes = static_cast<size_t>(run) * unit;
    const size_t offset = done * unit;
    if (kind != modeVerify) {
      // The part of the run that lies inside memory. The comparison guards the unsigned
      // subtraction, which would wrap to a huge length for an address beyond the end.
      const size_t present =
          physical >= ConventionalMemory::size ? 0 : std::min<size_t>(runBytes, ConventionalMemory::size - physical);
      if (intoMemory) {
        if (present > 0) memory.copyIn(physical, toMemory + offset, present);
      } else {
        if (present > 0) memory.copyOut(physical, fromMemory + offset, present);
        std::memset(fromMemory + offset + present, 0xFF, runBytes - present);
      }
    }
    // The cast to 16 bits makes the wrap: 0xFFF0 + 0x10 becomes 0, and the page is not carried
    // into.
    state.currentAddress = static_cast<uint16_t>(decrement ? state.currentAddress - run : state.currentAddress + run);
    done += run;
    // The count has passed 0, so terminalCount sets its next value; subtracting the run here as
    // well would spoil a reloaded count.
    if (run == untilTerminal) {
      terminalCount(channel);
    } else {
      state.currentCount = static_cast<uint16_t>(state.currentCount - run);
    }
  }
  return done * unit;
}

// In auto-init mode the channel stays unmasked, so the loop in transfer goes round the buffer
// again: with base count 3, a 10-byte request on a byte channel that starts at its base moves 4, 4
// and 2 bytes. Otherwise the mask set here ends that loop, and later requests move nothing until
// the program unmasks the channel.
void DmaControllers::terminalCount(uint8_t channel) {
  DmaChannelState& state = channels_[channel];
  controllers_[channel / 4].status |= static_cast<uint8_t>(1u << (channel % 4));
  if ((state.mode & modeAutoInit) != 0) {
    state.currentAddress = state.baseAddress;
    state.currentCount = state.baseCount;
  } else {
    state.currentCount = 0xFFFF;
    state.masked = true;
  }
}

uint8_t DmaControllers::readPort(uint16_t port) {
  if (accessHook_) accessHook_();
  if (port >= pageBase && port <= pageLast) return pages_[port - pageBase];
  if (port <= firstControllerLast) return readRegister(0, port);
  // Halving the offset makes odd ports alias the even ones: 0xD0 and 0xD1 both give register 8.
  return readRegister(1, (port - secondControllerFirst) >> 1);
}

void DmaControllers::writePort(uint16_t port, uint8_t value) {
  if (accessHook_) accessHook_();
  if (port >= pageBase && port <= pageLast) {
    pages_[port - pageBase] = value;
    // pages_ keeps the byte for reading back, while the channel that owns the port gets a copy for
    // its addresses. A port that belongs to no channel, such as 0x84, is only stored.
    for (uint8_t channel = 0; channel < channelCount; ++channel) {
      if (pagePorts[channel] == port) channels_[channel].page = value;
    }
    return;
  }
  if (port <= firstControllerLast) {
    writeRegister(0, port, value);
  } else {
    writeRegister(1, (port - secondControllerFirst) >> 1, value);
  }
}

uint8_t DmaControllers::readRegister(int controllerIndex, int reg) {
  Controller& controller = controllers_[controllerIndex];
  if (reg < regStatusCommand) {
    // Even registers are addresses and odd ones counts, so register 5 is the count of the
    // controller's third channel.
    DmaChannelState& state = channels_[controllerIndex * 4 + reg / 2];
    const uint16_t value = (reg % 2 == 0) ? state.currentAddress : state.currentCount;
    const bool high = controller.highByteNext;
    // One flip-flop serves all four channels, for reads and writes alike. A lone byte access
    // therefore swaps low and high for the next one, unless the flip-flop is cleared first.
    controller.highByteNext = !high;
    return static_cast<uint8_t>(high ? value >> 8 : value & 0xFF);
  }
  if (reg == regStatusCommand) {
    // Terminal-count bits clear on reading; the request bits show the software requests.
    const auto status = static_cast<uint8_t>(controller.status | (controller.request << 4));
    controller.status = 0;
    return status;
  }
  return 0xFF;  // the other registers are write-only
}

void DmaControllers::writeRegister(int controllerIndex, int reg, uint8_t value) {
  Controller& controller = controllers_[controllerIndex];
  const int first = controllerIndex * 4;
  if (reg < regStatusCommand) {
    // Writing an address or count sets the base and the current register together.
    DmaChannelState& state = channels_[first + reg / 2];
    uint16_t& base = (reg % 2 == 0) ? state.baseAddress : state.baseCount;
    uint16_t& current = (reg % 2 == 0) ? state.currentAddress : state.currentCount;
    // Replaces one half and keeps the other: 0x34 and then 0x12 build 0x1234. The current register
    // is set after each byte, so between the two it holds the new low half with the old high half.
    base = controller.highByteNext ? static_cast<uint16_t>((base & 0x00FF) | (value << 8))
                                   : static_cast<uint16_t>((base & 0xFF00) | value);
    current = base;
    controller.highByteNext = !controller.highByteNext;
    return;
  }
  switch (reg) {
    case regStatusCommand:
      controller.command = value;
      return;
    case regRequest: {
      // Bits 0 and 1 pick the channel and bit 2 sets or clears: 0x05 sets the second channel's
      // request, 0x01 clears it. The bits show up in the status read; transfer does not consult
      // them.
      const auto bit = static_cast<uint8_t>(1u << (value & modeChannelMask));
      controller.request = static_cast<uint8_t>((value & maskSetBit) != 0 ? controller.request | bit
                                                                           : controller.request & ~bit);
      return;
    }
    case regSingleMask:
      channels_[first + (value & modeChannelMask)].masked = (value & maskSetBit) != 0;
      return;
    case regMode:
      channels_[first + (value & modeChannelMask)].mode = value;
      return;
    case regClearFlipFlop:
      controller.highByteNext = false;
      return;
    case regMasterClear:
      // Clears the flip-flop, command, status and requests at once. The masks belong to the
      // channels and are set separately; addresses, counts, modes and pages keep their values.
      controller = Controller{};
      for (int k = 0; k < 4; ++k) channels_[first + k].masked = true;
      return;
    case regClearMasks:
      for (int k = 0; k < 4; ++k) channels_[first + k].masked = false;
      return;
    case regWriteMasks:
      // One bit for each channel, with 1 meaning masked: 0x0E leaves only the controller's first
      // channel open.
      for (int k = 0; k < 4; ++k) channels_[first + k].masked = (value & (1u << k)) != 0;
      return;
    default:
      return;
  }
}

}  // namespace platform
