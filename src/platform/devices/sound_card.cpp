/*
 * Advances a stream of samples along machine time and lets the DSP commands, the mixer and DMA act
 * on it. streamed_ is the position already worked; catchUp brings it up to the present, and port
 * accesses, DMA accesses and block-end events call it, so a change acts only on later samples.
 * Command bytes gather in writeCommandByte until execute can run them, and a transfer then feeds
 * or drains DMA chunk by chunk. The end of a block sets a pending bit, which holds the card's
 * interrupt line high until the program acknowledges it.
 */
#include "platform/devices/sound_card.hpp"

#include <algorithm>

#include "platform/devices/dsp_commands.hpp"

namespace platform {

namespace {

// The stream is worked in runs of at most this many samples (and never past the end of a DSP block).
constexpr size_t chunkSamples = 512;
// The DSP's read buffer: answers nobody reads are dropped beyond this.
constexpr size_t readBufferBytes = 16;
constexpr uint16_t firstPortOffset = 0x4;
constexpr uint16_t lastPortOffset = 0xF;
constexpr uint8_t writeReady = 0x7F;
constexpr uint8_t writeBusy = 0xFF;
constexpr uint8_t resetBit = 0x01;
constexpr uint16_t unsignedFlip = 0x8000;

}  // namespace

SoundCard::SoundCard(Machine& machine, InterruptControllers& interrupts, DmaControllers& dma,
                     const SoundCardConfig& config)
    : machine_(machine),
      interrupts_(interrupts),
      dma_(dma),
      config_(config),
      line_(cardInterruptLine(config.interruptSetup)),
      byteChannel_(cardByteChannel(config.dmaSetup)),
      wordChannel_(cardWordChannel(config.dmaSetup)),
      mixer_(config.interruptSetup, config.dmaSetup) {
  if (!config_.present) return;
  for (std::vector<int16_t>* buffer : {&lineSamples_, &cdSamples_, &microphoneSamples_, &work_, &out_}) {
    buffer->resize(chunkSamples);
  }
  // Room for a full chunk of 16-bit samples, two bytes each.
  bytes_.resize(chunkSamples * 2);
  // Masking or reprogramming the channel acts from the moment of the access, not from the card's next event.
  dma_.setAccessHook([this] { catchUp(); });
  const auto first = static_cast<uint16_t>(config_.basePort + firstPortOffset);
  const auto last = static_cast<uint16_t>(config_.basePort + lastPortOffset);
  machine_.ports().install(
      first, last,
      PortHandlers{[this](uint16_t port) { return readPort(static_cast<uint16_t>(port - config_.basePort)); },
                   [this](uint16_t port, uint8_t value) {
                     writePort(static_cast<uint16_t>(port - config_.basePort), value);
                   }});
}

SoundCard::~SoundCard() {
  if (!config_.present) return;
  // The hook and both events capture this object, so they must go before it does.
  dma_.setAccessHook({});
  cancelEvent(blockEvent_);
  cancelEvent(resetEvent_);
  machine_.ports().remove(static_cast<uint16_t>(config_.basePort + firstPortOffset),
                          static_cast<uint16_t>(config_.basePort + lastPortOffset));
}

// ---- Ports and the DSP ----

uint8_t SoundCard::readPort(uint16_t offset) {
  // Block ends that are already due must show in the status and data read below.
  catchUp();
  switch (offset) {
    case mixerIndexPort:
      return mixerIndex_;
    case mixerDataPort:
      return mixerIndex_ == mixerInterruptStatus ? interruptStatus_ : mixer_.read(mixerIndex_);
    case dspReadPort:
      // An empty buffer gives the last byte again, as the DSP's data latch does.
      if (!readData_.empty()) {
        lastRead_ = readData_.front();
        readData_.pop_front();
      }
      return lastRead_;
    case dspWritePort:
      return phase_ == DspPhase::running ? writeReady : writeBusy;
    case dspReadStatusPort: {
      // Reading this port also acknowledges the 8-bit interrupt; a pending 16-bit one keeps the
      // line high.
      const auto status = static_cast<uint8_t>(writeReady | (readData_.empty() ? 0 : statusBit));
      acknowledge(pending8Bit);
      return status;
    }
    case dspAcknowledge16Port:
      acknowledge(pending16Bit);
      return 0xFF;
    default:
      return 0xFF;
  }
}

void SoundCard::writePort(uint16_t offset, uint8_t value) {
  // Samples up to now are worked with the old settings before the write changes them.
  catchUp();
  switch (offset) {
    case mixerIndexPort:
      mixerIndex_ = value;
      return;
    case mixerDataPort:
      mixer_.write(mixerIndex_, value);
      return;
    case dspResetPort:
      writeReset(value);
      return;
    case dspWritePort:
      writeCommandByte(value);
      return;
    default:
      return;
  }
}

void SoundCard::writeReset(uint8_t value) {
  const Nanoseconds now = machine_.now();
  if ((value & resetBit) != 0) {
    // A repeated 1 keeps the first start time, so the pulse is measured whole.
    if (phase_ == DspPhase::heldInReset) return;
    phase_ = DspPhase::heldInReset;
    resetStart_ = now;
    cancelEvent(resetEvent_);
    stopTransfer();
    acknowledge(pending8Bit | pending16Bit);
    readData_.clear();
    commandOpen_ = false;
    speakerOn_ = false;
    return;
  }
  if (phase_ != DspPhase::heldInReset) return;
  if (now - resetStart_ < minimumResetPulse) {
    // Too short a pulse: the DSP never saw the reset and gives no answer.
    phase_ = DspPhase::running;
    return;
  }
  // Command bytes are refused until the answer is queued. The buffer is still empty then, since it
  // was cleared when the reset began and no command could run since.
  phase_ = DspPhase::starting;
  resetEvent_ = machine_.clock().scheduleAt(now + resetAnswerDelay, [this] {
    resetEvent_ = 0;
    phase_ = DspPhase::running;
    readData_.push_back(dspResetAnswer);
  });
}

// Collects a command and its parameters: 0x41, 0xAC, 0x44 runs dspOutputRate on the third byte
// with 0xAC44, or 44100.
void SoundCard::writeCommandByte(uint8_t value) {
  if (phase_ != DspPhase::running) return;  // the DSP takes nothing while it resets
  if (!commandOpen_) {
    command_ = value;
    parametersHave_ = 0;
    parametersNeeded_ = dspParameterCount(value);
    if (parametersNeeded_ == 0) {
      execute();
    } else {
      commandOpen_ = true;
    }
    return;
  }
  // The index stays below parametersNeeded_, because the last parameter closes the command.
  parameters_[parametersHave_++] = value;
  if (parametersHave_ == parametersNeeded_) {
    commandOpen_ = false;
    execute();
  }
}

void SoundCard::execute() {
  const auto answer = [this](uint8_t byte) {
    if (readData_.size() < readBufferBytes) readData_.push_back(byte);
  };
  if (decodeTransferCommand(command_)) {
    startTransfer(command_, parameters_[0], static_cast<uint16_t>(parameters_[1] | (parameters_[2] << 8)));
    return;
  }
  // Only the two rate commands use this; for others the bytes may be left from an earlier command.
  const auto word = static_cast<uint16_t>((parameters_[0] << 8) | parameters_[1]);  // high byte first
  switch (command_) {
    case dspTimeConstant:
      timeConstant_ = parameters_[0];
      return;
    case dspOutputRate:
      outputRate_ = word;
      return;
    case dspInputRate:
      inputRate_ = word;
      return;
    case dspBlockSize:
      blockSize_ = static_cast<uint16_t>(parameters_[0] | (parameters_[1] << 8));
      return;
    case dspPause8:
    case dspPause16:
      pause(command_ == dspPause16);
      return;
    case dspContinue8:
    case dspContinue16:
      resume(command_ == dspContinue16);
      return;
    case dspExitAutoInit8:
    case dspExitAutoInit16:
      // The block under way still runs to its end; endOfBlock then stops instead of reloading. A
      // command of the other width does nothing.
      if (transfer_.active && transfer_.sixteenBit == (command_ == dspExitAutoInit16)) {
        transfer_.exitAfterBlock = true;
      }
      return;
    case dspSpeakerOn:
    case dspSpeakerOff:
      speakerOn_ = command_ == dspSpeakerOn;
      return;
    case dspSpeakerStatus:
      answer(speakerOn_ ? 0xFF : 0x00);
      return;
    case dspIdentify:
      answer(static_cast<uint8_t>(~parameters_[0]));
      return;
    case dspVersion:
      answer(config_.dspMajor);
      answer(config_.dspMinor);
      return;
    case dspWriteTest:
      testRegister_ = parameters_[0];
      return;
    case dspReadTest:
      answer(testRegister_);
      return;
    case dspForceInterrupt8:
      setPending(pending8Bit);
      return;
    case dspForceInterrupt16:
      setPending(pending16Bit);
      return;
    default:
      return;  // unknown commands are ignored
  }
}

// ---- Transfers ----

void SoundCard::startTransfer(uint8_t command, uint8_t mode, uint16_t lengthMinusOne) {
  // The command must be a transfer, which execute has checked; otherwise this would dereference an
  // empty optional.
  const DspTransferCommand decoded = *decodeTransferCommand(command);
  stopTransfer();
  Transfer transfer;
  transfer.active = true;
  transfer.input = decoded.input;
  transfer.sixteenBit = decoded.sixteenBit;
  transfer.autoInit = decoded.autoInit;
  transfer.signedSamples = (mode & dspModeSigned) != 0;
  // Widened before adding, so 0xFFFF gives 65536 and 0 gives one sample.
  transfer.blockLength = static_cast<uint32_t>(lengthMinusOne) + 1;
  transfer.remaining = transfer.blockLength;
  // A 16-bit transfer takes the word channel, unless that is masked while the byte channel is not.
  if (!decoded.sixteenBit) {
    transfer.channel = byteChannel_;
  } else if (wordChannel_ &&
             (!byteChannel_ || !dma_.isMasked(*wordChannel_) || dma_.isMasked(*byteChannel_))) {
    transfer.channel = wordChannel_;
  } else {
    // No word channel, or the program made the byte channel ready instead: two bytes a sample there.
    transfer.channel = byteChannel_;
  }
  transfer_ = transfer;
  if (transfer.input) inputTransferStart_ = streamed_;
  scheduleBlockEnd();
}

void SoundCard::pause(bool sixteenBit) {
  if (!transfer_.active || transfer_.paused || transfer_.sixteenBit != sixteenBit) return;
  transfer_.paused = true;
  // The end moves by the length of the pause, so the scheduled time no longer holds. A block with
  // 200 samples left, paused at sample 1000 and resumed at 1500, ends at 1700.
  cancelEvent(blockEvent_);
}

void SoundCard::resume(bool sixteenBit) {
  if (!transfer_.active || !transfer_.paused || transfer_.sixteenBit != sixteenBit) return;
  transfer_.paused = false;
  scheduleBlockEnd();
}

void SoundCard::stopTransfer() {
  transfer_.active = false;
  transfer_.paused = false;
  cancelEvent(blockEvent_);
}

// Runs from catchUp when remaining reaches 0. It must leave the transfer stopped or with samples
// remaining, or catchUp would take chunks of 0 samples and never finish.
void SoundCard::endOfBlock() {
  setPending(transfer_.sixteenBit ? pending16Bit : pending8Bit);
  if (transfer_.autoInit && !transfer_.exitAfterBlock) {
    transfer_.remaining = transfer_.blockLength;
    scheduleBlockEnd();
  } else {
    stopTransfer();
  }
}

// The block's last sample is complete at the end of its period: the interrupt is raised exactly then.
void SoundCard::scheduleBlockEnd() {
  cancelEvent(blockEvent_);
  if (!transfer_.active || transfer_.paused) return;
  // An absolute sample position, converted in one step, so long runs of blocks do not drift.
  const Nanoseconds due = timeOfCount(streamed_ + transfer_.remaining, cardSampleRate);
  // The event only calls catchUp, which works the last samples and reaches endOfBlock through
  // remaining. If a port access gets there first, the new schedule or the stop cancels this event.
  blockEvent_ = machine_.clock().scheduleAt(due, [this] {
    blockEvent_ = 0;
    catchUp();
  });
}

void SoundCard::cancelEvent(Clock::EventId& event) {
  if (event != 0) machine_.clock().cancel(event);
  event = 0;
}

// The card's interrupt line is high while any interrupt is pending at the card.
void SoundCard::setPending(uint8_t bits) {
  interruptStatus_ |= bits;
  // Raised only when the line goes high: a second interrupt before the acknowledge sets its bit
  // but gives no new edge. Without a line only the status changes.
  if (line_ && !lineRaised_) {
    lineRaised_ = true;
    interrupts_.raise(*line_);
  }
}

void SoundCard::acknowledge(uint8_t bits) {
  interruptStatus_ &= static_cast<uint8_t>(~bits);
  // The line falls only when no pending bit is left. lineRaised_ also proves that line_ holds a
  // value.
  if (interruptStatus_ == 0 && lineRaised_) {
    lineRaised_ = false;
    interrupts_.lower(*line_);
  }
}

// ---- The sample stream ----

void SoundCard::catchUp() {
  if (!config_.present) return;
  const uint64_t target = countAtTime(machine_.now(), cardSampleRate);
  while (streamed_ < target) {
    const bool running = transfer_.active && !transfer_.paused;
    uint64_t count = std::min<uint64_t>(target - streamed_, chunkSamples);
    // Cut at the block's end, so remaining reaches exactly 0. If 700 samples are due and 300
    // remain, the first chunk takes 300 and the other 400 follow whatever state endOfBlock leaves.
    if (running) count = std::min<uint64_t>(count, transfer_.remaining);
    processChunk(static_cast<size_t>(count), running);
    // Must precede endOfBlock, which schedules the next block from streamed_.
    streamed_ += count;
    if (running) {
      transfer_.remaining -= static_cast<uint32_t>(count);
      if (transfer_.remaining == 0) endOfBlock();
    }
  }
}

void SoundCard::processChunk(size_t count, bool running) {
  const auto readInput = [count](AudioSource* source, std::vector<int16_t>& buffer) -> const int16_t* {
    if (source == nullptr) return nullptr;
    source->read(buffer.data(), count);
    return buffer.data();
  };
  // Inputs are read for each chunk, used or not, so they keep pace with the stream.
  const MixerInputs inputs{readInput(config_.lineIn, lineSamples_), readInput(config_.cd, cdSamples_),
                           readInput(config_.microphone, microphoneSamples_)};
  const int16_t* playback = nullptr;
  if (running && transfer_.input) {
    mixer_.mixInput(inputs, work_.data(), count);
    capture(work_.data(), count);
  } else if (running) {
    play(work_.data(), count);
    playback = work_.data();
  }
  if (config_.output != nullptr) {
    mixer_.mixOutput(playback, inputs, out_.data(), count);
    config_.output->write(out_.data(), count);
  }
}

void SoundCard::capture(const int16_t* samples, size_t count) {
  uint8_t* bytes = bytes_.data();
  const size_t perSample = transfer_.sixteenBit ? 2 : 1;
  for (size_t i = 0; i < count; ++i) {
    if (transfer_.sixteenBit) {
      auto value = static_cast<uint16_t>(samples[i]);
      // Flipping the top bit turns signed into unsigned: -32768 becomes 0 and 0 becomes 0x8000.
      if (!transfer_.signedSamples) value = static_cast<uint16_t>(value ^ unsignedFlip);
      bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    } else {
      const int high = samples[i] >> 8;  // the ADC's top eight bits
      bytes[i] = static_cast<uint8_t>(transfer_.signedSamples ? high : high + 128);
    }
  }
  const size_t moved = transfer_.channel ? dma_.transferToMemory(*transfer_.channel, bytes, count * perSample) : 0;
  // Samples DMA did not take are counted here; the block still ends on time, since catchUp counts
  // down by the chunk, not by the bytes moved.
  dropped_ += count - moved / perSample;
}

void SoundCard::play(int16_t* samples, size_t count) {
  uint8_t* bytes = bytes_.data();
  const size_t perSample = transfer_.sixteenBit ? 2 : 1;
  const size_t moved =
      transfer_.channel ? dma_.transferFromMemory(*transfer_.channel, bytes, count * perSample) : 0;
  const size_t whole = moved / perSample;
  for (size_t i = 0; i < whole; ++i) {
    if (transfer_.sixteenBit) {
      auto value = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      if (!transfer_.signedSamples) value = static_cast<uint16_t>(value ^ unsignedFlip);
      samples[i] = static_cast<int16_t>(value);
    } else {
      // Unsigned 128 is silence; 0 becomes -32768 and 255 becomes 32512.
      const int centred = transfer_.signedSamples ? static_cast<int8_t>(bytes[i]) : bytes[i] - 128;
      samples[i] = static_cast<int16_t>(centred * 256);
    }
  }
  std::fill(samples + whole, samples + count, int16_t{0});
  dropped_ += count - whole;
}

}  // namespace platform
