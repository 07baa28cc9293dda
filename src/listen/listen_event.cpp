#include "listen/listen_event.hpp"

#include <time.h>

#include <cstdio>
#include <nlohmann/json.hpp>

namespace listening {

std::string isoLocalTime(WallTime time) {
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const time_t seconds = static_cast<time_t>(milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0));
  const auto fraction = static_cast<int>(milliseconds - static_cast<int64_t>(seconds) * 1000);
  struct tm local {};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  char offset[8];
  std::strftime(offset, sizeof offset, "%z", &local);  // +0100
  char text[48];
  std::snprintf(text, sizeof text, "%s.%03d%.3s:%.2s", stamp, fraction, offset, offset + 3);
  return text;
}

std::string eventJson(const ListenEvent& event) {
  const detector::DetectionEvent& d = event.detection;
  nlohmann::ordered_json json;
  json["id"] = event.id;
  json["pattern"] = d.pattern;
  json["remark"] = event.remark;
  json["detector"] = d.detector;
  json["score"] = d.peakScore;
  json["threshold"] = d.threshold;
  json["start"] = isoLocalTime(event.start);
  json["peak"] = isoLocalTime(event.peak);
  json["end"] = isoLocalTime(event.end);
  json["clip"] = event.clip.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(event.clip);
  // Home Assistant's event entities take the kind of event from this field.
  json["event_type"] = "detected";
  // A remark that is not valid UTF-8 (a damaged file) is shown with replacement characters, not refused.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace listening
