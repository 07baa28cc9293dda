#include "listen/listen_run.hpp"

#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>

#include "listen/block_source.hpp"
#include "listen/event_dispatch.hpp"
#include "listen/exit_status.hpp"
#include "listen/journal.hpp"
#include "listen/pattern_book.hpp"
#include "listen/service_notify.hpp"
#include "platform/host/sdl/sdl_audio.hpp"

namespace listening {

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<bool> reloadRequested{false};

void onStop(int) { stopRequested = true; }
void onReload(int) { reloadRequested = true; }

// Without SA_RESTART, so that a read of standard input returns to the loop when a signal comes.
void installSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = onReload;
  sigaction(SIGHUP, &action, nullptr);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}

struct Notices {
  std::FILE* err;
  void operator()(const std::string& message) const {
    std::fprintf(err, "orvanne-listen: %s\n", message.c_str());
    std::fflush(err);
  }
};

// Sample times of the stream to the wall clock: the newest block's end is now.
struct StreamClock {
  int64_t endSample = 0;
  WallTime endWall;
  WallTime at(int64_t sample) const {
    return endWall - std::chrono::duration_cast<WallTime::duration>(
                         std::chrono::duration<double>(static_cast<double>(endSample - sample) / detector::sampleRate));
  }
};

class Listener {
 public:
  Listener(const Command& command, std::FILE* out, std::FILE* err)
      : command_(command), settings_(command.settings), out_(out), notice_{err} {}

  int run() {
    std::string error;
    std::vector<std::string> notices;
    if (!loadPatternBook(settings_, book_, nullptr, error, notices)) {
      notice_(error);
      return noPatternsStatus;
    }
    for (const std::string& n : notices) notice_(n);
    journal_ = Journal::open(settings_.journal, settings_.journalBytes, settings_.queueLimit, !settings_.mqtt.empty(),
                             error);
    if (!journal_) {
      notice_(error);
      return cannotCreateStatus;
    }
    MadeBlockSource made = makeBlockSource(settings_.input, settings_.audioDriver,
                                           [this](std::string_view m) { notice_(std::string(m)); });
    if (!made.source) {
      notice_(made.error);
      return noDeviceStatus;
    }
    source_ = std::move(made.source);
    dispatch_ = std::make_unique<EventDispatch>(*journal_, out_, notice_);
    notify_.ready(patternStatus());
    listen();
    notify_.stopping();
    dispatch_->finish();
    return stoppedStatus;
  }

 private:
  std::string patternStatus() const {
    return "listening for " + std::to_string(book_.set->patterns.size()) + " patterns";
  }

  void listen() {
    std::array<int16_t, matching::blockSamples> block{};
    uint64_t lostReported = 0;
    while (!stopRequested.load()) {
      if (reloadRequested.exchange(false)) reload();
      if (!source_->next(block, stopRequested)) break;
      clock_.endSample += static_cast<int64_t>(block.size());
      clock_.endWall = std::chrono::system_clock::now();
      for (DetectorLane& lane : book_.lanes) hear(lane, block);
      notify_.beat();
      const uint64_t lost = source_->lostSamples();
      if (lost != lostReported && clock_.endSample % (10 * detector::sampleRate) < 256) {
        notice_(std::to_string(lost) + " samples lost so far");
        lostReported = lost;
      }
    }
  }

  void hear(DetectorLane& lane, Block block) {
    lane.detector->feed(block, lane.scores);
    lane.merger->feed(clock_.endSample, lane.scores);
    // An event is told as soon as it opens, so the house hears of a doorbell at once; the rest of its burst
    // joins it and is not told again.
    for (std::size_t k = 0; k < lane.patterns.size(); ++k) {
      const std::optional<detector::DetectionEvent>& open = lane.merger->openEvent(k);
      if (!open || open->startSample == lane.reportedStart[k]) continue;
      lane.reportedStart[k] = open->startSample;
      ListenEvent event;
      event.detection = *open;
      event.remark = lane.patterns[k]->remark;
      event.start = clock_.at(open->startSample);
      event.peak = clock_.at(open->peakSample);
      event.end = clock_.at(open->endSample);
      dispatch_->post(std::move(event));
    }
  }

  void reload() {
    notify_.reloading();
    const Parsed parsed = reloadSettings(command_);
    if (!parsed.ok) {
      notice_(parsed.error + "; the settings stay as they were");
      notify_.ready(patternStatus());
      return;
    }
    std::string error;
    std::vector<std::string> notices;
    if (!loadPatternBook(parsed.command.settings, book_, &book_, error, notices)) {
      notice_(error + "; the patterns stay as they were");
      notify_.ready(patternStatus());
      return;
    }
    settings_ = parsed.command.settings;
    for (const std::string& n : notices) notice_(n);
    notice_("reloaded: " + patternStatus());
    notify_.ready(patternStatus());
  }

  const Command& command_;
  ListenSettings settings_;
  std::FILE* out_;
  Notices notice_;
  PatternBook book_;
  std::unique_ptr<Journal> journal_;
  std::unique_ptr<BlockSource> source_;
  std::unique_ptr<EventDispatch> dispatch_;
  ServiceNotify notify_;
  StreamClock clock_;
};

}  // namespace

int runListener(const Command& command, std::FILE* out, std::FILE* err) {
  installSignals();
  Listener listener(command, out, err);
  return listener.run();
}

}  // namespace listening
