/*
 * Assembles the PC in one initialiser list, handing the parts their options and the parts built
 * before them.
 */
#include "platform/pc/pc.hpp"

namespace platform {

namespace {

BiosOptions biosOptionsOf(const PcOptions& options) {
  BiosOptions bios;
  bios.virtualDmaServices = options.virtualDmaServices;
  bios.startTime = options.startTime;
  return bios;
}

}  // namespace

Pc::Pc(const PcOptions& options)
    : options_(options),
      machine_(options.clock, options.hostMonotonic),
      interrupts_(machine_),
      dma_(machine_),
      timer_(machine_, interrupts_),
      card_(machine_, interrupts_, dma_, options.card),
      bios_(machine_, biosOptionsOf(options)),
      mouse_(machine_, options.mouse),
      dos_(options.dosRoot, options.diskQuota),
      vga_(machine_),
      video_(machine_, vga_) {
  // The machine starts with the host's own feature flags, so true changes nothing here and false
  // clears the MMX bit.
  machine_.setMmxAvailable(options.mmx);
}

}  // namespace platform
