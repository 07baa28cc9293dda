#include "detector/event_arbiter.hpp"

#include <algorithm>
#include <utility>

namespace detector {

EventArbiter::EventArbiter(std::vector<std::vector<bool>> rivals) : rivals_(std::move(rivals)) {}

bool EventArbiter::overlaps(const DetectionEvent& a, const DetectionEvent& b) const {
  return a.startSample <= b.endSample && b.startSample <= a.endSample;
}

bool EventArbiter::beats(const Held& a, const Held& b) const {
  if (a.event.peakScore != b.event.peakScore) return a.event.peakScore > b.event.peakScore;
  if (a.event.peakSample != b.event.peakSample) return a.event.peakSample < b.event.peakSample;
  return a.track < b.track;
}

std::vector<DetectionEvent> EventArbiter::settle(std::vector<DetectionEvent> closed, const EventMerger& merger,
                                                 int64_t frameEndSample) {
  const std::vector<PatternTrack>& tracks = merger.tracks();
  for (DetectionEvent& e : closed) {
    const auto track = static_cast<std::size_t>(
        std::find_if(tracks.begin(), tracks.end(), [&](const PatternTrack& t) { return t.number == e.pattern; }) -
        tracks.begin());
    pending_.push_back({std::move(e), track});
  }
  // First every verdict, against the events as they all stand; then the settled leave the pending.
  std::vector<int> verdicts(pending_.size(), 0);  // 0 waits, 1 reported, -1 settled by a better rival
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Held& h = pending_[i];
    const std::vector<bool>& rival = rivals_[h.track];
    bool rivalOpen = false;
    for (std::size_t t = 0; t < tracks.size() && !rivalOpen; ++t) {
      const std::optional<DetectionEvent>& open = merger.openEvent(t);
      rivalOpen = rival[t] && open && overlaps(*open, h.event);
    }
    if (rivalOpen) continue;
    verdicts[i] = 1;
    for (const std::vector<Held>* others : {&pending_, &settled_}) {
      for (const Held& o : *others) {
        if (&o != &h && rival[o.track] && overlaps(o.event, h.event) && beats(o, h)) verdicts[i] = -1;
      }
    }
  }
  std::vector<DetectionEvent> out;
  std::vector<Held> waiting;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (verdicts[i] == 0) {
      waiting.push_back(std::move(pending_[i]));
      continue;
    }
    if (verdicts[i] > 0) out.push_back(pending_[i].event);
    settled_.push_back(std::move(pending_[i]));
  }
  pending_ = std::move(waiting);
  // A settled event is kept while an event still to be settled could overlap it: one pending or open now, or one
  // that opens later, which starts at most a window before this frame.
  int64_t earliest = frameEndSample;
  for (const PatternTrack& t : tracks) earliest = std::min(earliest, frameEndSample - t.windowSamples);
  for (const Held& h : pending_) earliest = std::min(earliest, h.event.startSample);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    if (merger.openEvent(t)) earliest = std::min(earliest, merger.openEvent(t)->startSample);
  }
  std::erase_if(settled_, [&](const Held& h) { return h.event.endSample < earliest; });
  return out;
}

std::vector<DetectionEvent> EventArbiter::flush(std::vector<DetectionEvent> closed, const EventMerger& merger) {
  // With no event open, every pending one settles; what settle() would keep for later is dropped below.
  std::vector<DetectionEvent> out = settle(std::move(closed), merger, 0);
  pending_.clear();
  settled_.clear();
  return out;
}

}  // namespace detector
