#pragma once
// Where the listener's sound comes from, one block of 256 samples at 6144 Hz at a time: a capture device
// through the host's SDL audio (the system's default device or one by name), a sound file played at its own
// pace, or raw samples on standard input.

#include <atomic>
#include <memory>
#include <span>
#include <string>

#include "matching/conditioning.hpp"
#include "platform/host/audio_devices/program_notices.hpp"

namespace listening {

using MutableBlock = std::span<int16_t, matching::blockSamples>;

class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // The next block, waiting for it as long as it takes to come (at most about one block's time, unless the
  // source is standard input). False when the input has ended or `stop` was set.
  virtual bool next(MutableBlock block, const std::atomic<bool>& stop) = 0;
  // Samples the source could not deliver in time since the start (a capture device's overruns and gaps).
  virtual uint64_t lostSamples() const { return 0; }
};

struct MadeBlockSource {
  std::unique_ptr<BlockSource> source;
  std::string error;  // a file that cannot be read, a device that is not there
};

// `spec` as the input setting takes it. `notify` receives the device notices; `audioDriver` is SDL's driver
// to use (empty: SDL's own choice).
MadeBlockSource makeBlockSource(const std::string& spec, const std::string& audioDriver, platform::NoticeSink notify);

}  // namespace listening
