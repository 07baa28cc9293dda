#pragma once
// One event as the listener reports it: the detector's event, numbered in the journal's order, with the
// pattern's remark, the wall-clock times of its start, peak and end, and where its clip goes.

#include <chrono>
#include <cstdint>
#include <string>

#include "detector/detection_event.hpp"

namespace listening {

using WallTime = std::chrono::system_clock::time_point;

struct ListenEvent {
  uint64_t id = 0;  // 1, 2, ... in the journal, never reused
  detector::DetectionEvent detection;
  std::string remark;  // UTF-8
  WallTime start;
  WallTime peak;
  WallTime end;
  std::string clip;  // empty without clips
};

// ISO 8601 with milliseconds and the local offset: 2026-12-20T14:01:02.125+01:00.
std::string isoLocalTime(WallTime time);

// The event as one line of JSON (no newline): what standard output, the journal, MQTT and a command get.
std::string eventJson(const ListenEvent& event);

}  // namespace listening
