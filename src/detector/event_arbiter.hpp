#pragma once
// One occurrence, one event, also where two patterns are alike enough to be heard on each other's sound.
//
// Two patterns are rivals when either is heard on the other's own recording (its score there reaches its
// threshold less rivalMargin). Events of rival patterns that overlap in time are one sound heard twice: only the
// one that fits it best is reported, the one of the highest peak score (the earlier peak, then the lower track,
// where two score alike). The score is already how well the sound fits each pattern, 0 .. 1; the margin over the
// threshold is not: a pattern easily told from its decoys has a low threshold and would win with a poorer fit
// (on the hearing bench's two alike sounds that lost 4 finds of 768 that the score keeps). An event is settled
// once no event of a rival that overlaps it is still open, against every rival event that overlaps it, whether
// that one was reported or not; so an event may come out later than the merger closed it, never sooner.
// Patterns that are not rivals never settle each other's events: two different sounds heard at once give an
// event each.

#include <cstdint>
#include <vector>

#include "detector/event_merger.hpp"

namespace detector {

inline constexpr double rivalMargin = 0.05;

class EventArbiter {
 public:
  // rivals[i][j]: tracks i and j of the merger are rivals.
  explicit EventArbiter(std::vector<std::vector<bool>> rivals);

  // The events the merger closed with the frame ending at frameEndSample, and the merger as it stands after
  // that frame; returns the events settled, in the order they closed.
  std::vector<DetectionEvent> settle(std::vector<DetectionEvent> closed, const EventMerger& merger,
                                     int64_t frameEndSample);
  // The events the merger's flush() closed: all are settled, and the arbiter starts afresh, as the merger does.
  std::vector<DetectionEvent> flush(std::vector<DetectionEvent> closed, const EventMerger& merger);

 private:
  struct Held {
    DetectionEvent event;
    std::size_t track = 0;
  };
  bool beats(const Held& a, const Held& b) const;
  bool overlaps(const DetectionEvent& a, const DetectionEvent& b) const;

  std::vector<std::vector<bool>> rivals_;
  std::vector<Held> pending_;  // closed, not yet settled
  std::vector<Held> settled_;  // settled, kept while a later event could still overlap them
};

}  // namespace detector
