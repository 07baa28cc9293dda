/*
 * Turns machine time into beam positions and retrace edges, and back, with no stored state. Times
 * become counts rounded down and counts become times rounded up, so the start time computed for a
 * line already counts as being on that line.
 */
#include "platform/video/crt_timing.hpp"

namespace platform {

namespace {
uint64_t lineCountAt(Nanoseconds t) { return t < 0 ? 0 : countAtTime(t, linesPerSecond); }
Nanoseconds lineStartTime(uint64_t line) { return timeOfCount(line, linesPerSecond); }
}  // namespace

BeamPosition beamPositionAt(Nanoseconds t) {
  const uint64_t dots = t < 0 ? 0 : countAtTime(t, dotsPerSecond);
  const uint64_t lines = dots / dotsPerLine;
  return BeamPosition{lines / linesPerFrame, static_cast<uint32_t>(lines % linesPerFrame),
                      static_cast<uint32_t>(dots % dotsPerLine)};
}

bool inVerticalRetrace(Nanoseconds t) {
  const BeamPosition beam = beamPositionAt(t);
  return beam.line >= retraceFirstLine && beam.line < retraceEndLine;
}

bool displayDisabledAt(Nanoseconds t) {
  const BeamPosition beam = beamPositionAt(t);
  return beam.line >= shownLinesPerFrame || beam.dot >= shownDotsPerLine;
}

Nanoseconds retraceStartTime(uint64_t frame) { return lineStartTime(frame * linesPerFrame + retraceFirstLine); }

Nanoseconds retraceEndTime(uint64_t frame) { return lineStartTime(frame * linesPerFrame + retraceEndLine); }

Nanoseconds nextRetraceEdgeAfter(Nanoseconds t) {
  const uint64_t lines = lineCountAt(t);
  const uint64_t frame = lines / linesPerFrame;
  const uint64_t line = lines % linesPerFrame;
  // The lines of the edges all lie after the line the beam is on, so their start times lie after t.
  if (line < retraceFirstLine) return retraceStartTime(frame);
  if (line < retraceEndLine) return retraceEndTime(frame);
  return retraceStartTime(frame + 1);
}

uint64_t retracesBegunBy(Nanoseconds t) {
  if (t < 0) return 0;
  const uint64_t lines = lineCountAt(t);
  return lines < retraceFirstLine ? 0 : (lines - retraceFirstLine) / linesPerFrame + 1;
}

}  // namespace platform
