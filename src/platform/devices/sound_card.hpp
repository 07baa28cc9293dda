#pragma once
// A Sound Blaster 16 class card on the ISA bus, at its base port:
//
//   +0x4 write: mixer index (read: the index)     +0xA read: DSP read data
//   +0x5 read/write: mixer data                   +0xC write: DSP command/data; read: bit 7 set = busy
//   +0x6 write: DSP reset                         +0xE read: bit 7 set = data ready; acknowledges 8-bit DMA
//                                                 +0xF read: acknowledges 16-bit DMA
//
// The DSP resets when its reset port has held 1 for at least 3 microseconds and then gets 0; it answers
// 0xAA a few microseconds later. Holding reset stops any transfer and withdraws the card's interrupt. The
// DSP takes the commands listed in dsp_commands.hpp, the mixer is card_mixer.hpp.
//
// The card has one sample clock of 6144 Hz of machine time from 0: sample k is complete at the end of its
// period, at machine time (k + 1) / 6144 s. For every sample period each input is read, the ADC sees the
// mixed inputs and the output gets one sample (silence included), whether or not a transfer runs. A
// transfer moves one sample per period through the DMA channel, whatever rate the program set (the rate is
// kept): two bytes a sample for 16-bit samples, as one word on the word channel, or as two bytes on the
// byte channel when the card has no word channel or the program programmed the byte channel instead. After
// each block of length + 1 samples the DSP interrupts, exactly at the end of the block's last sample
// period; auto-init goes on with the next block, single-cycle stops. A sample the DMA channel cannot take
// or give (masked, programmed for the other direction, past its terminal count) is lost and counted.
//
// The stream is brought up to date lazily, at every access to the card's ports or the DMA controllers'
// ports, at every card event and when the host asks (catchUp), so that nothing is computed for time that
// nobody looks at.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/devices/card_mixer.hpp"
#include "platform/devices/dma_controllers.hpp"
#include "platform/devices/interrupt_controllers.hpp"
#include "platform/devices/sound_card_config.hpp"
#include "platform/machine/machine.hpp"

namespace platform {

class SoundCard {
 public:
  static constexpr uint16_t mixerIndexPort = 0x4;
  static constexpr uint16_t mixerDataPort = 0x5;
  static constexpr uint16_t dspResetPort = 0x6;
  static constexpr uint16_t dspReadPort = 0xA;
  static constexpr uint16_t dspWritePort = 0xC;
  static constexpr uint16_t dspReadStatusPort = 0xE;
  static constexpr uint16_t dspAcknowledge16Port = 0xF;
  static constexpr uint8_t statusBit = 0x80;
  // The DSP needs at least 3 microseconds of reset pulse, and answers a few microseconds after it ends.
  static constexpr Nanoseconds minimumResetPulse = 3 * nanosecondsPerMicrosecond;
  static constexpr Nanoseconds resetAnswerDelay = 5 * nanosecondsPerMicrosecond;
  // Interrupt status bits (mixer register 0x82).
  static constexpr uint8_t pending8Bit = 0x01;
  static constexpr uint8_t pending16Bit = 0x02;

  // An absent card (config.present false) claims no ports and does nothing.
  SoundCard(Machine& machine, InterruptControllers& interrupts, DmaControllers& dma, const SoundCardConfig& config);
  ~SoundCard();
  SoundCard(const SoundCard&) = delete;
  SoundCard& operator=(const SoundCard&) = delete;

  // Brings the sample stream up to the machine time now (the host calls it before it finishes the output).
  void catchUp();

  // Observations for the tests and the end-of-run report.
  uint64_t streamedSamples() const { return streamed_; }  // sample periods processed since machine time 0
  uint64_t droppedSamples() const { return dropped_; }
  // The sample period in which the latest input transfer began: its first sample is input sample this many.
  uint64_t inputTransferStart() const { return inputTransferStart_; }
  uint16_t inputRate() const { return inputRate_; }
  uint16_t outputRate() const { return outputRate_; }
  std::optional<uint8_t> interruptLine() const { return line_; }
  uint8_t interruptStatus() const { return interruptStatus_; }
  bool transferRunning() const { return transfer_.active && !transfer_.paused; }
  bool transferPaused() const { return transfer_.active && transfer_.paused; }
  // The DMA channel of the transfer that runs or ran last.
  std::optional<uint8_t> transferChannel() const { return transfer_.channel; }
  const CardMixer& mixer() const { return mixer_; }

 private:
  enum class DspPhase : uint8_t { running, heldInReset, starting };

  struct Transfer {
    bool active = false;
    bool paused = false;
    bool input = false;
    bool sixteenBit = false;
    bool autoInit = false;
    bool signedSamples = true;
    bool exitAfterBlock = false;
    uint32_t blockLength = 0;  // samples per block
    uint32_t remaining = 0;    // samples left in the current block
    std::optional<uint8_t> channel;
  };

  uint8_t readPort(uint16_t offset);
  void writePort(uint16_t offset, uint8_t value);
  void writeReset(uint8_t value);
  void writeCommandByte(uint8_t value);
  void execute();
  void startTransfer(uint8_t command, uint8_t mode, uint16_t lengthMinusOne);
  void pause(bool sixteenBit);
  void resume(bool sixteenBit);
  void stopTransfer();
  void endOfBlock();
  void scheduleBlockEnd();
  void cancelEvent(Clock::EventId& event);
  void setPending(uint8_t bits);
  void acknowledge(uint8_t bits);
  void processChunk(size_t count, bool running);
  void capture(const int16_t* samples, size_t count);
  void play(int16_t* samples, size_t count);

  Machine& machine_;
  InterruptControllers& interrupts_;
  DmaControllers& dma_;
  SoundCardConfig config_;
  std::optional<uint8_t> line_;
  std::optional<uint8_t> byteChannel_;
  std::optional<uint8_t> wordChannel_;
  CardMixer mixer_;
  uint8_t mixerIndex_ = 0;

  DspPhase phase_ = DspPhase::running;
  Nanoseconds resetStart_ = 0;
  Clock::EventId resetEvent_ = 0;
  std::deque<uint8_t> readData_;
  uint8_t lastRead_ = 0xFF;
  uint8_t command_ = 0;
  uint8_t parameters_[3] = {};
  uint8_t parametersHave_ = 0;
  uint8_t parametersNeeded_ = 0;
  bool commandOpen_ = false;
  uint16_t inputRate_ = 0;
  uint16_t outputRate_ = 0;
  uint8_t timeConstant_ = 0;
  uint16_t blockSize_ = 0;
  uint8_t testRegister_ = 0;
  bool speakerOn_ = false;

  uint8_t interruptStatus_ = 0;
  bool lineRaised_ = false;

  Transfer transfer_;
  Clock::EventId blockEvent_ = 0;
  uint64_t streamed_ = 0;
  uint64_t inputTransferStart_ = 0;
  uint64_t dropped_ = 0;
  std::vector<int16_t> lineSamples_;
  std::vector<int16_t> cdSamples_;
  std::vector<int16_t> microphoneSamples_;
  std::vector<int16_t> work_;
  std::vector<int16_t> out_;
  std::vector<uint8_t> bytes_;
};

}  // namespace platform
