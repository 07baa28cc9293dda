/*
 * Builds the parts of a fleet run and turns what it leaves behind into numbers. Options from the
 * environment fix how many rooms and bursts there are, and the rooms' recordings are laid out from
 * them by arithmetic alone, so equal options give equal fleets. The subscriber's output is parsed
 * afresh whenever arrivals are asked for, and then narrowed by topic. A thread samples CPU time
 * into a map shared under a mutex, while the remaining functions convert times and sum up figures.
 */
#include "listen/listen_fleet.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace listening::testing {

namespace {

// An unset or empty variable gives the fallback; text that is no number reads as 0, which the
// callers raise to their minimum.
std::size_t environmentCount(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? static_cast<std::size_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

}  // namespace

FleetOptions FleetOptions::fromEnvironment() {
  FleetOptions options;
  options.rooms = std::max<std::size_t>(2, environmentCount("ORVANNE_FLEET_ROOMS", options.rooms));
  // At least one event, because fleetRooms takes the last burst of every room.
  options.eventsPerRoom = std::max<std::size_t>(1, environmentCount("ORVANNE_FLEET_EVENTS", options.eventsPerRoom));
  if (const char* program = std::getenv("ORVANNE_FLEET_PROGRAM"); program && *program) options.program = program;
  if (const char* levels = std::getenv("ORVANNE_FLEET_LEVELS"); levels && *levels) options.levelsSeconds = levels;
  return options;
}

std::vector<Room> fleetRooms(const FleetOptions& options) {
  std::vector<Room> rooms;
  for (std::size_t i = 0; i < options.rooms; ++i) {
    Room room;
    char name[32];
    std::snprintf(name, sizeof name, "room-%02zu", i);
    room.name = name;
    // Starts are staggered by 3 blocks within a span of 40: room 0 begins at 80, room 13 at 119,
    // room 14 at 82. They repeat from room 40 on.
    const auto first = static_cast<uint32_t>(80 + (i * 3) % 40);
    for (std::size_t k = 0; k < options.eventsPerRoom; ++k) {
      room.bursts.push_back({static_cast<uint8_t>((i + k) % 2 ? 7 : 3), first + static_cast<uint32_t>(80 * k)});
    }
    // The tail outlasts the merge gap, so the last event is sent while the recording still plays.
    room.blocks = room.bursts.back().endBlock + 48 + (i + 1 == options.rooms ? 24 * 30 : 0);
    rooms.push_back(room);
  }
  return rooms;
}

double burstEndSeconds(const Burst& burst) {
  // A block is 256 samples at 6144 a second, so end block 80 gives (20480 + 128) / 6144, about
  // 3.35 s.
  return (static_cast<double>(burst.endBlock) * 256 + 128) / 6144.0;
}

FleetSubscriber::FleetSubscriber(const MosquittoBroker& broker, const std::filesystem::path& directory) {
  // stdbuf makes the output line-buffered, so a message can be seen as soon as it is printed
  // instead of when a buffer fills.
  process_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"stdbuf", "-oL", "mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()),
                               "-u", "watcher", "-P", "smoke-alarm", "-i", "orvanne-fleet-watcher", "-q", "1", "-d",
                               "-t", "orvanne/fleet/#", "-F", "%U|%t|%p"},
      directory);
}

std::vector<Arrival> FleetSubscriber::arrivals() const {
  std::vector<Arrival> found;
  std::istringstream in(process_->out());
  std::string line;
  while (std::getline(in, line)) {
    // The debug lines (-d, for the SUBACK) go to standard output too; a message's line starts with its stamp.
    const std::size_t first = line.find('|');
    // Without a first bar the second counts as missing too, so the test below drops the line
    // before any substr. Only the first two bars divide it; later ones stay in the payload.
    const std::size_t second = first == std::string::npos ? first : line.find('|', first + 1);
    if (second == std::string::npos || line.find_first_not_of("0123456789.") != first) continue;
    found.push_back({std::strtod(line.c_str(), nullptr), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return found;
}

std::vector<Arrival> select(std::vector<Arrival> found, const std::string& prefix, const std::string& suffix) {
  std::erase_if(found, [&](const Arrival& a) {
    // The length is compared first, since the subtraction below would wrap for a topic shorter
    // than the suffix. An empty suffix fits every topic.
    return a.topic.rfind(prefix, 0) != 0 || a.topic.size() < suffix.size() ||
           a.topic.compare(a.topic.size() - suffix.size(), suffix.size(), suffix) != 0;
  });
  return found;
}

CpuMeter::CpuMeter(std::vector<pid_t> pids) : pids_(std::move(pids)) {
  // One reading before the thread starts, so that even a process that ends within the first 100 ms
  // may have a figure.
  readAll();
  thread_ = std::thread([this] {
    while (!stopping_) {
      ::usleep(100000);
      readAll();
    }
  });
}

CpuMeter::~CpuMeter() {
  stopping_ = true;
  // The thread uses the members, so it must end before they go; this can wait out the rest of its
  // sleep.
  thread_.join();
}

void CpuMeter::readAll() {
  for (pid_t pid : pids_) {
    // 0 once the process is gone: the reading before stays.
    const double seconds = cpuSeconds(pid);
    // Locked only for the map, after the reading is taken, so seconds() is not held up by it.
    const std::lock_guard lock(mutex_);
    latest_[pid] = std::max(latest_[pid], seconds);
  }
}

double CpuMeter::seconds(pid_t pid) const {
  const std::lock_guard lock(mutex_);
  const auto it = latest_.find(pid);
  return it == latest_.end() ? 0.0 : it->second;
}

double unixSeconds(const std::string& isoLocal) {
  std::tm fields{};
  int milliseconds = 0, offsetHours = 0, offsetMinutes = 0;
  char sign = '+';
  std::sscanf(isoLocal.c_str(), "%d-%d-%dT%d:%d:%d.%d%c%d:%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
              &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &milliseconds, &sign, &offsetHours, &offsetMinutes);
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  const double offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600.0 + offsetMinutes * 60.0);
  // timegm takes the fields as UTC whatever the machine's zone, and the offset is then taken off:
  // 14:53:01.123+01:00 becomes 13:53:01.123 UTC. The fraction must have three digits, as it is
  // read as whole milliseconds.
  return static_cast<double>(::timegm(&fields)) + milliseconds / 1000.0 - offset;
}

Spread spread(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // With an even count the two middle values are averaged: 1, 2, 4, 10 give a median of 3 and a
  // worst of 10.
  const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {median, values.back()};
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace listening::testing
