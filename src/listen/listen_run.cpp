/*
 * Runs the listener from start to exit status. run builds the parts in an order that settles bad
 * settings before the sound is opened, then listen loops over blocks until a stop signal, a
 * refusing broker or the end of the source. Each block moves the stream clock, then goes to the
 * clips and the detector lanes, and newly opened events are posted to EventDispatch. Signal
 * handlers only set flags; the loop acts on them between blocks, so a reload does not change the
 * lanes while a block goes through them.
 */
#include "listen/listen_run.hpp"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include "listen/block_source.hpp"
#include "listen/clip_keeper.hpp"
#include "listen/event_dispatch.hpp"
#include "listen/exec_hook.hpp"
#include "listen/exit_status.hpp"
#include "listen/journal.hpp"
#include "listen/mqtt_publisher.hpp"
#include "listen/pattern_book.hpp"
#include "listen/pattern_watch.hpp"
#include "listen/service_notify.hpp"
#include "platform/host/audio_devices/program_notices.hpp"

namespace listening {

namespace {

// Little is allowed inside a signal handler, so the handlers set these flags and the loop does the
// work.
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
  // Writing to a pipe whose reader is gone then fails with an error instead of ending the process;
  // ExecHook's write to a command needs this.
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}

// Every notice is one line on standard error, "orvanne-listen: ...", written whole, whatever thread says it.
struct Notices {
  // Holds no state, so the copies given to the other parts and called from their threads share
  // nothing.
  void operator()(const std::string& message) const { platform::noticeToStandardError(message); }
};

// Sample times of the stream to the wall clock: the newest block's end is now.
struct StreamClock {
  int64_t endSample = 0;
  WallTime endWall;
  // Counts back from the newest block: a sample two times sampleRate before endSample lies two
  // seconds before endWall.
  WallTime at(int64_t sample) const {
    return endWall - std::chrono::duration_cast<WallTime::duration>(
                         std::chrono::duration<double>(static_cast<double>(endSample - sample) / detector::sampleRate));
  }
};

class Listener {
 public:
  // settings_ is a copy that reload replaces; command_ stays as given, since reloadSettings starts
  // from it each time.
  Listener(const Command& command, std::FILE* out) : command_(command), settings_(command.settings), out_(out) {}

  int run() {
    std::string error;
    std::vector<std::string> notices;
    // There is no earlier book yet, hence nullptr; reload passes the current one.
    if (!loadPatternBook(settings_, book_, nullptr, error, notices)) {
      notice_(error);
      return noPatternsStatus;
    }
    for (const std::string& n : notices) notice_(n);
    // Without a broker nobody would call markDelivered, so publishing is false and the journal
    // marks each event itself.
    journal_ = Journal::open(settings_.journal, settings_.journalBytes, settings_.queueLimit, !settings_.mqtt.empty(),
                             error);
    if (!journal_) {
      notice_(error);
      return cannotCreateStatus;
    }
    // Only a path is checked here: ./tell is, but plain tell is looked up in PATH when the command
    // is spawned.
    if (!settings_.exec.empty() && settings_.exec.find('/') != std::string::npos &&
        ::access(settings_.exec.c_str(), X_OK) != 0) {
      notice_("--exec=" + settings_.exec + ": not a program that can be run");
      return usageStatus;
    }
    if (!settings_.clips.empty()) {
      std::error_code made;
      std::filesystem::create_directories(settings_.clips, made);
      // create_directories does not fail on a directory that already exists, so whether it can be
      // written is asked separately.
      if (made || ::access(settings_.clips.c_str(), W_OK) != 0) {
        notice_("cannot write the clips directory " + settings_.clips);
        return cannotCreateStatus;
      }
      // Patterns that a reload brings may match longer sounds: the clip ring is made for a pattern file's.
      const int64_t window = std::max<int64_t>(longestWindow(book_), matching::patternSamples);
      clips_ = std::make_unique<ClipKeeper>(ClipRules{settings_.clips, settings_.clipBeforeSeconds,
                                                      settings_.clipAfterSeconds, settings_.clipsBytes,
                                                      settings_.clipsDays},
                                            window, notice_);
    }
    std::optional<MqttTarget> target;
    if (!settings_.mqtt.empty()) {
      target = mqttTarget(settings_, error);
      if (!target) {
        notice_(error);
        return usageStatus;
      }
    }
    MadeBlockSource made = makeBlockSource(settings_.input, settings_.audioDriver,
                                           platform::noticeToStandardError);
    if (!made.source) {
      notice_(made.error);
      return noDeviceStatus;
    }
    source_ = std::move(made.source);
    // The dispatch thread starts here, but addOutput takes no lock: the outputs below must be
    // added before listen posts the first event.
    dispatch_ = std::make_unique<EventDispatch>(*journal_, out_, notice_);
    if (target) {
      mqtt_ = std::make_unique<MqttPublisher>(*target, settings_.mqttDiscoveryPrefix, settings_.mqttDiscovery,
                                              *journal_, notice_);
      mqtt_->setPatterns(publishedPatterns());
      // The wake carries no event: append has already queued it in the journal, which the
      // publisher was given.
      dispatch_->addOutput([this](const ListenEvent&, const std::string&) { mqtt_->wake(); });
    }
    if (!settings_.exec.empty()) {
      exec_ = std::make_unique<ExecHook>(
          settings_.exec, std::chrono::milliseconds(static_cast<int64_t>(settings_.execTimeoutSeconds * 1000)),
          settings_.execConcurrency, notice_);
      dispatch_->addOutput([this](const ListenEvent& event, const std::string& json) { exec_->submit(event, json); });
    }
    if (settings_.watchPatterns) {
      // A watch that cannot be set up is only told; listening goes on, and SIGHUP still brings a
      // reload.
      watch_ = std::make_unique<PatternWatch>(settings_.patternsDirectory, error);
      if (!error.empty()) notice_(error);
    }
    notice_("listening to " + settings_.input + " for " + patternCount());
    notify_.ready(patternStatus());
    listen();
    notify_.stopping();
    notice_("stopped after " + std::to_string(clock_.endSample / detector::sampleRate) + " s of sound; " +
            std::to_string(source_->lostSamples()) + " samples lost");
    if (clips_) clips_->finish();
    // Drains the posted events into the outputs, so it must come before exec_ and mqtt_ are
    // finished; the other way round, the last events would reach outputs already shut down.
    dispatch_->finish();
    if (exec_) exec_->finish();
    if (mqtt_) {
      // What the journal still holds gets a few seconds to reach the broker; the rest waits for the next start.
      mqtt_->finish(std::chrono::seconds(3));
      // The loop also ends when the broker refuses; the status tells that apart from an ordinary
      // stop.
      if (mqtt_->refused()) return refusedStatus;
    }
    return stoppedStatus;
  }

 private:
  std::string patternCount() const {
    const std::size_t n = book_.set->patterns.size();
    return std::to_string(n) + (n == 1 ? " pattern" : " patterns");
  }
  std::string patternStatus() const { return "listening for " + patternCount(); }

  std::vector<PublishedPattern> publishedPatterns() const {
    std::vector<PublishedPattern> patterns;
    for (const DetectorLane& lane : book_.lanes) {
      for (std::size_t k = 0; k < lane.patterns.size(); ++k) {
        // patterns, scores, highest, reportedStart and the merger's tracks share the index k
        // within a lane.
        patterns.push_back({lane.patterns[k]->number, lane.patterns[k]->remark, lane.merger->tracks()[k].threshold});
      }
    }
    return patterns;
  }

  // With mqtt-levels: each pattern's highest score of the interval, for tuning its threshold.
  void gatherLevels() {
    if (!mqtt_ || settings_.mqttLevelsSeconds <= 0) return;
    for (DetectorLane& lane : book_.lanes) {
      // A lane fresh from a reload has no maxima yet and gets zeros. As the maxima start at 0.0, a
      // score below zero is shown as 0.
      lane.highest.resize(lane.scores.size(), 0.0);
      for (std::size_t k = 0; k < lane.scores.size(); ++k) lane.highest[k] = std::max(lane.highest[k], lane.scores[k]);
    }
    const auto interval = static_cast<int64_t>(settings_.mqttLevelsSeconds * detector::sampleRate);
    if (clock_.endSample < nextLevels_) return;
    // nextLevels_ starts at 0, so the first block publishes at once. Later times count from the
    // block that published, so intervals do not fall below the one asked for, and at least a block
    // lies between them.
    nextLevels_ = clock_.endSample + std::max<int64_t>(interval, matching::blockSamples);
    std::vector<PatternLevel> levels;
    for (DetectorLane& lane : book_.lanes) {
      for (std::size_t k = 0; k < lane.patterns.size(); ++k) {
        levels.push_back({lane.patterns[k]->number, lane.highest[k], lane.merger->tracks()[k].threshold});
      }
      // Each interval starts its maxima again, so an old peak does not hide the present level.
      std::fill(lane.highest.begin(), lane.highest.end(), 0.0);
    }
    mqtt_->publishLevels(std::move(levels));
  }

  void listen() {
    std::array<int16_t, matching::blockSamples> block{};
    uint64_t lostReported = 0;
    while (!stopRequested.load() && !(mqtt_ && mqtt_->refused())) {
      // exchange clears the flag before the work starts, so a SIGHUP that comes during the reload
      // brings another one.
      if (reloadRequested.exchange(false)) reload("SIGHUP");
      if (watch_ && watch_->due()) reload("a change in " + settings_.patternsDirectory);
      if (!source_->next(block, stopRequested)) break;
      // The clock moves before the lanes hear the block, because hear passes endSample to the
      // merger and turns sample numbers into wall times with it.
      clock_.endSample += static_cast<int64_t>(block.size());
      clock_.endWall = std::chrono::system_clock::now();
      // Comes before the lanes, so that when begin is called for an event in this block, the clips
      // already have its sound.
      if (clips_) clips_->hear(block);
      for (DetectorLane& lane : book_.lanes) hear(lane, block);
      gatherLevels();
      notify_.beat();
      const uint64_t lost = source_->lostSamples();
      // Keeps a steady loss from filling the log: a changed count is told only when fewer than 256
      // samples have passed since a full ten seconds of sound.
      if (lost != lostReported && clock_.endSample % (10 * detector::sampleRate) < 256) {
        notice_(std::to_string(lost) + " samples lost so far, " + std::to_string(clock_.endSample / detector::sampleRate) +
                " s into the sound");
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
      // The start names the event: one told with start 48000 is skipped in later blocks while it
      // stays open, and the next, with start 96000, is told.
      if (!open || open->startSample == lane.reportedStart[k]) continue;
      lane.reportedStart[k] = open->startSample;
      ListenEvent event;
      // A copy of the event as it stands now: its score, peak and end are those known so far, and
      // later changes are not reported.
      event.detection = *open;
      event.remark = lane.patterns[k]->remark;
      event.start = clock_.at(open->startSample);
      event.peak = clock_.at(open->peakSample);
      event.end = clock_.at(open->endSample);
      // event.id is still 0 here, as the dispatch thread numbers the event later, so the clip
      // cannot go by it.
      if (clips_) event.clip = clips_->begin(event, open->startSample, open->endSample);
      dispatch_->post(std::move(event));
    }
  }

  // Between two blocks: the capture rings hold what comes meanwhile, and the detectors keep what they heard.
  void reload(const std::string& why) {
    // Each way out of reload calls ready again, also when the old settings stay.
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
    // Taken over only after the patterns have loaded, so a failed reload leaves settings_ matching
    // what runs. The journal, source, clips, command hook, publisher and watch are not made again;
    // they keep what run gave them.
    settings_ = parsed.command.settings;
    if (mqtt_) mqtt_->setPatterns(publishedPatterns());
    for (const std::string& n : notices) notice_(n);
    notice_("reloaded after " + why + ": " + patternStatus());
    notify_.ready(patternStatus());
  }

  // A reference, so the caller's Command must outlive the listener.
  const Command& command_;
  ListenSettings settings_;
  std::FILE* out_;
  Notices notice_;
  PatternBook book_;
  // Declared before dispatch_ and mqtt_, which are given a reference to it, so it is destroyed
  // after them.
  std::unique_ptr<Journal> journal_;
  std::unique_ptr<BlockSource> source_;
  // exec_ and mqtt_ are destroyed before this member, yet its thread calls them: run must have
  // finished it by then.
  std::unique_ptr<EventDispatch> dispatch_;
  std::unique_ptr<MqttPublisher> mqtt_;
  std::unique_ptr<ExecHook> exec_;
  std::unique_ptr<ClipKeeper> clips_;
  std::unique_ptr<PatternWatch> watch_;
  int64_t nextLevels_ = 0;
  ServiceNotify notify_;
  StreamClock clock_;
};

}  // namespace

int runListener(const Command& command, std::FILE* out) {
  // Installed before the start-up work, so a stop signal that comes during it is remembered and
  // ends the loop before its first block.
  installSignals();
  Listener listener(command, out);
  return listener.run();
}

}  // namespace listening
