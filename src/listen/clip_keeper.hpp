#pragma once
// Clips: for each event, the sound from `before` seconds before its start to `after` seconds after the block
// that heard it, as a 16-bit mono WAV at 6144 Hz in the clips directory, named after the event's start and
// pattern (20261220-140102.125-p003.wav). The audio loop keeps the last seconds in a ring and collects the rest
// as it comes; the file is written by a thread of its own under a temporary name and then renamed, so a clip
// that is there is whole. After each clip the directory is kept within its size and age: the oldest clips go.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listen/block_detector.hpp"
#include "listen/listen_event.hpp"
#include "listen/work_queue.hpp"

namespace listening {

struct ClipRules {
  std::string directory;
  double beforeSeconds = 3.0;
  double afterSeconds = 2.0;
  uint64_t maxBytes = 100u << 20;
  double maxDays = 30.0;
};

class ClipKeeper {
 public:
  // `windowSamples`: the longest sound an event's start lies before the block that heard it.
  ClipKeeper(ClipRules rules, int64_t windowSamples, std::function<void(const std::string&)> notice);

  // Every block, in order, before the detectors hear it.
  void hear(Block block);
  // A clip for this event from now on; returns its path.
  std::string begin(const ListenEvent& event, int64_t startSample, int64_t endSample);
  // Writes the clips still being collected with what they have, and waits for the files.
  void finish();

 private:
  struct Pending {
    std::string path;
    std::vector<int16_t> samples;
    int64_t untilSample = 0;
  };
  void write(Pending pending);

  ClipRules rules_;
  std::function<void(const std::string&)> notice_;
  std::vector<int16_t> ring_;
  int64_t heard_ = 0;  // samples into the ring so far
  std::vector<Pending> pending_;
  WorkQueue writer_;
};

// Removes the oldest clips (*.wav) of the directory until it is within both limits.
void pruneClips(const std::string& directory, uint64_t maxBytes, double maxDays);

}  // namespace listening
