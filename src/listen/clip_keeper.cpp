/*
 * A clip is joined from two parts: begin copies the past out of the ring up to heard_, and hear
 * appends each later block, so the parts meet without gap or overlap. Positions are counts of
 * samples heard since the start, so the start and end passed to begin must be on the same count as
 * heard_. Finished clips go through write to the queue, whose job saves, renames and prunes away
 * from the audio loop.
 */
#include "listen/clip_keeper.hpp"

#include <time.h>

#include <algorithm>
#include <filesystem>

#include "platform/host/sound_file.hpp"
#include "scan/text_formats.hpp"

namespace listening {

namespace {

namespace fs = std::filesystem;

std::string clipName(WallTime start, uint8_t pattern) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count();
  const time_t seconds = static_cast<time_t>(ms / 1000);
  struct tm local {};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  char name[64];
  std::snprintf(name, sizeof name, "%s.%03d-p%s.wav", stamp, static_cast<int>(ms % 1000),
                scan::threeDigits(pattern).c_str());
  return name;
}

}  // namespace

ClipKeeper::ClipKeeper(ClipRules rules, int64_t windowSamples, std::function<void(const std::string&)> notice)
    : rules_(std::move(rules)), notice_(std::move(notice)), writer_(1, 64) {
  const auto before = static_cast<int64_t>(rules_.beforeSeconds * detector::sampleRate);
  // Room for the lead-in, the longest match and two blocks to spare: 3.0 s before and a window of
  // 18432 samples at 6144 Hz give 18432 + 18432 + 512 = 37376.
  ring_.assign(static_cast<std::size_t>(before + windowSamples + 2 * matching::blockSamples), 0);
}

void ClipKeeper::hear(Block block) {
  for (const int16_t s : block) ring_[static_cast<std::size_t>(heard_++ % static_cast<int64_t>(ring_.size()))] = s;
  for (auto it = pending_.begin(); it != pending_.end();) {
    it->samples.insert(it->samples.end(), block.begin(), block.end());
    // Whole blocks are added, so a clip can run past its end by less than one block.
    if (heard_ >= it->untilSample) {
      write(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string ClipKeeper::begin(const ListenEvent& event, int64_t startSample, int64_t endSample) {
  Pending pending;
  pending.path = (fs::path(rules_.directory) / clipName(event.start, event.detection.pattern)).string();
  const auto before = static_cast<int64_t>(rules_.beforeSeconds * detector::sampleRate);
  // The copy starts no earlier than the oldest sample the ring still holds, nor before the first
  // one heard; an early event gets a shorter lead-in.
  const int64_t from = std::max({startSample - before, heard_ - static_cast<int64_t>(ring_.size()), int64_t{0}});
  for (int64_t s = from; s < heard_; ++s) pending.samples.push_back(ring_[static_cast<std::size_t>(s % static_cast<int64_t>(ring_.size()))]);
  pending.untilSample = endSample + static_cast<int64_t>(rules_.afterSeconds * detector::sampleRate);
  const std::string path = pending.path;
  // With nothing left to wait for, the clip goes out now; hear would add another block before
  // looking at its end.
  if (heard_ >= pending.untilSample) {
    write(std::move(pending));
  } else {
    pending_.push_back(std::move(pending));
  }
  return path;
}

void ClipKeeper::write(Pending pending) {
  const bool taken = writer_.submit([this, pending = std::move(pending)] {
    const std::string temporary = pending.path + ".part";
    const std::string error =
        platform::writeSoundFile(temporary, platform::SoundFileType::wavPcm16, detector::sampleRate, 1, pending.samples);
    std::error_code renamed;
    // The temporary name ends in .part, so pruneClips passes over it until this rename.
    if (error.empty()) fs::rename(temporary, pending.path, renamed);
    if (!error.empty() || renamed) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      notice_("cannot write the clip " + pending.path + (error.empty() ? ": " + renamed.message() : ": " + error));
      return;
    }
    pruneClips(rules_.directory, rules_.maxBytes, rules_.maxDays);
  });
  if (!taken) notice_("clips: the disk is too slow, the clip " + pending.path + " is passed over");
}

void ClipKeeper::finish() {
  // The unfinished clips must be queued before the writer is told to finish.
  for (Pending& p : pending_) write(std::move(p));
  pending_.clear();
  writer_.finish();
}

void pruneClips(const std::string& directory, uint64_t maxBytes, double maxDays) {
  struct Clip {
    fs::path path;
    fs::file_time_type time;
    uint64_t bytes;
  };
  std::vector<Clip> clips;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (!entry.is_regular_file(error) || entry.path().extension() != ".wav") continue;
    clips.push_back({entry.path(), entry.last_write_time(error), entry.file_size(error)});
  }
  // Newest first, so the running total below reaches the limit at the oldest clips: with a limit
  // of 100, sizes 60, 30 and 20 sum to 60, 90 and 110, and only the third goes.
  std::sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) { return a.time > b.time; });
  const auto oldest = fs::file_time_type::clock::now() -
                      std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::duration<double>(maxDays * 86400));
  uint64_t total = 0;
  for (const Clip& clip : clips) {
    total += clip.bytes;
    if (total > maxBytes || clip.time < oldest) fs::remove(clip.path, error);
  }
}

}  // namespace listening
