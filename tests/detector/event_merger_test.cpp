/*
 * Feeds frames of scores, one score per track, to an EventMerger and checks the events that come
 * out. The merger hands back events from feed as they close, and flush gives up those still open
 * at the end of the stream. The arbitration test passes both results on to an EventArbiter, which
 * holds events back until rivals can be compared and reports the better one. Sample positions are
 * worked out from the frame index, so the expected numbers follow from firstFrame, frameStep and
 * smallRule.
 */
#include "detector/event_merger.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "detector/event_arbiter.hpp"

namespace detector {
namespace {

// Frames every 100 samples from sample 1000; a gap of 300 samples and events of at most 1000.
constexpr int64_t firstFrame = 1000;
constexpr int64_t frameStep = 100;
const MergeRule smallRule{300, 1000};

// Scores are compared exactly, which works because a peak score is one of the scores fed in.
// Pattern, detector and threshold are left out, as eventsOf checks them itself.
struct Expected {
  int64_t start, peak, end;
  double peakScore;
  uint32_t detections;
  bool operator==(const Expected&) const = default;
};

// Runs one track (pattern 7, threshold 5.0) through a fresh merger and collects the events closed
// on the way, then those from flush. Without the flush, a case whose last score is a detection
// would lose its event.
std::vector<Expected> eventsOf(const std::vector<double>& scores, int64_t window = 250) {
  EventMerger merger("test", {{7, 5.0, window}}, smallRule);
  std::vector<DetectionEvent> events;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    const auto closed = merger.feed(firstFrame + frameStep * static_cast<int64_t>(i), std::span(&scores[i], 1));
    events.insert(events.end(), closed.begin(), closed.end());
  }
  const auto rest = merger.flush();
  events.insert(events.end(), rest.begin(), rest.end());
  std::vector<Expected> found;
  for (const DetectionEvent& e : events) {
    EXPECT_EQ(e.pattern, 7);
    EXPECT_EQ(e.detector, "test");
    EXPECT_EQ(e.threshold, 5.0);
    found.push_back({e.startSample, e.peakSample, e.endSample, e.peakScore, e.detections});
  }
  return found;
}

struct MergeCase {
  const char* name;
  std::vector<double> scores;
  int64_t window;
  std::vector<Expected> events;
};

TEST(EventMerging, FollowsTheRule) {
  // An event starts one window before its first detection and ends at its last: 5, 7, 6 in frames
  // 1100 to 1300 give 1100 - 250 = 850 to 1300. The last number counts rises to the threshold, not
  // frames, so that burst counts 1. Detections 300 apart merge, 400 apart do not. In the endless
  // sound, frame 1700 makes the event 950 long and frame 1800 would make it 1050, so a second
  // event begins, its start held at 1700 instead of 1550.
  const std::vector<MergeCase> cases = {
      {"nothing at or above the threshold", {0, 4.999, 3, 0}, 250, {}},
      {"the threshold itself is a detection", {0, 5, 0}, 250, {{850, 1100, 1100, 5, 1}}},
      {"one burst: peak at its highest frame", {0, 5, 7, 6, 0}, 250, {{850, 1200, 1300, 7, 1}}},
      {"equal scores keep the earliest peak", {6, 6, 6}, 250, {{750, 1000, 1200, 6, 1}}},
      {"rises within the gap merge", {6, 0, 0, 6, 0}, 250, {{750, 1000, 1300, 6, 2}}},
      {"a higher later rise moves the peak", {6, 0, 8, 0, 6}, 250, {{750, 1200, 1400, 8, 3}}},
      {"a longer quiet makes two events", {6, 0, 0, 0, 6}, 250, {{750, 1000, 1000, 6, 1}, {1150, 1400, 1400, 6, 1}}},
      {"the next event starts no earlier than the last ended", {6, 0, 0, 0, 6}, 1000,
       {{0, 1000, 1000, 6, 1}, {1000, 1400, 1400, 6, 1}}},
      {"the window starts no earlier than the stream", {9}, 5000, {{0, 1000, 1000, 9, 1}}},
      {"a sound that never stops gives an event per maximum length",
       std::vector<double>(15, 6.0), 250, {{750, 1000, 1700, 6, 1}, {1700, 1800, 2400, 6, 1}}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eventsOf(c.scores, c.window), c.events);
  }
}

TEST(EventMerging, ClosesAnEventOnceTheGapHasPassedAndShowsItWhileOpen) {
  EventMerger merger("spectral", {{3, 0.5, 100}, {4, 0.5, 100}}, smallRule);
  const double both[] = {0.9, 0.6};
  const double none[] = {0.0, 0.0};
  EXPECT_TRUE(merger.feed(1000, both).empty());
  // openEvent takes the track's index, not its pattern: track 0 carries pattern 3.
  ASSERT_TRUE(merger.openEvent(0).has_value());
  EXPECT_EQ(merger.openEvent(0)->peakScore, 0.9);
  EXPECT_TRUE(merger.feed(1300, none).empty());  // 300 after its end: not yet more than the gap
  // One sample more than the gap of 300 since the last detection at 1000 closes both tracks.
  const auto closed = merger.feed(1301, none);
  ASSERT_EQ(closed.size(), 2u);  // in track order
  EXPECT_EQ(closed[0].pattern, 3);
  EXPECT_EQ(closed[1].pattern, 4);
  EXPECT_EQ(closed[1].detector, "spectral");
  EXPECT_FALSE(merger.openEvent(0).has_value());
  EXPECT_TRUE(merger.flush().empty());
}

struct ArbiterCase {
  const char* name;
  std::vector<std::vector<double>> scores;  // per track 1, 2, 3, a score a frame
  std::vector<std::pair<int, int64_t>> reported;  // pattern and peak, in the order they come out
};

TEST(EventArbitration, OneOccurrenceOfPatternsAlikeGivesTheEventThatFitsBest) {
  // Patterns 1 and 2 are rivals, 3 is like neither. Frames every 100 samples from 1000, windows of 250.
  const std::vector<ArbiterCase> cases = {
      {"rivals at once: the better alone", {{0.9}, {0.7}, {}}, {{1, 1000}}},
      {"the rival that fits better later, while the first is settled and waits",
       {{0.8}, {0.6, 0.6, 0.6, 0.6, 0.9}, {}}, {{2, 1400}}},
      {"equal fits: the earlier peak", {{0, 0.7}, {0.7}, {}}, {{2, 1000}}},
      {"not rivals: both, at once", {{0.9}, {}, {0.7}}, {{1, 1000}, {3, 1000}}},
      {"rivals apart in time: both", {{0.9}, {0, 0, 0, 0, 0, 0, 0, 0, 0.7}, {}}, {{1, 1000}, {2, 1800}}},
  };
  // In the second case pattern 1 closes at 1400, 400 after its only detection, while pattern 2 is
  // still open and reaches 0.9 in that same frame. Reporting pattern 1 at once would give the
  // weaker event.
  for (const ArbiterCase& c : cases) {
    SCOPED_TRACE(c.name);
    EventMerger merger("test", {{1, 0.5, 250}, {2, 0.5, 250}, {3, 0.5, 250}}, smallRule);
    // Row and column are track indexes; the table is symmetric, so tracks 0 and 1 are rivals in
    // both directions.
    EventArbiter arbiter({{false, true, false}, {true, false, false}, {false, false, false}});
    std::vector<std::pair<int, int64_t>> reported;
    const auto take = [&](const std::vector<DetectionEvent>& events) {
      for (const DetectionEvent& e : events) reported.emplace_back(e.pattern, e.peakSample);
    };
    // The latest detection in the cases is at 1800, so 30 frames, up to 3900, let every event
    // close through feed before the flush.
    for (std::size_t i = 0; i < 30; ++i) {
      std::vector<double> frame;
      // A track that has run out of scores is padded with 0.0, below the 0.5 threshold, so it
      // falls quiet.
      for (const std::vector<double>& track : c.scores) frame.push_back(i < track.size() ? track[i] : 0.0);
      const int64_t at = firstFrame + frameStep * static_cast<int64_t>(i);
      take(arbiter.settle(merger.feed(at, frame), merger, at));
    }
    take(arbiter.flush(merger.flush(), merger));
    EXPECT_EQ(reported, c.reported);
  }
  // After a flush the next stream starts afresh: the last one's events, at the same times, settle none of its own.
  EventMerger merger("test", {{1, 0.5, 250}, {2, 0.5, 250}}, smallRule);
  EventArbiter arbiter({{false, true}, {true, false}});
  const double stronger[] = {0.9, 0.0};
  const double weaker[] = {0.0, 0.6};
  // Nothing comes out yet, as the event opened in this frame is still open.
  EXPECT_EQ(arbiter.settle(merger.feed(firstFrame, stronger), merger, firstFrame).size(), 0u);
  EXPECT_EQ(arbiter.flush(merger.flush(), merger).size(), 1u);
  // Time goes back to 1000, as a new stream may after the flush. Had the arbiter kept the old 0.9
  // of pattern 1, it would beat this 0.6 from its rival.
  EXPECT_EQ(arbiter.settle(merger.feed(firstFrame, weaker), merger, firstFrame).size(), 0u);
  const std::vector<DetectionEvent> next = arbiter.flush(merger.flush(), merger);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].pattern, 2);
}

}  // namespace
}  // namespace detector
