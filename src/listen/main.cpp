// orvanne-listen: the detectors on a live input, as a service that tells the house what it heard.

#include <cstdio>
#include <string>
#include <vector>

#include "listen/device_listing.hpp"
#include "platform/host/audio_devices/program_notices.hpp"
#include "version/version.hpp"
#include "listen/exit_status.hpp"
#include "listen/listen_run.hpp"
#include "listen/listen_settings.hpp"

// Parses the arguments and passes the result to one of help, version, device listing or the
// listening run. Errors go to standard error and the parse's status becomes the exit status, while
// text that was asked for goes to standard output.
int main(int argc, char** argv) {
  platform::setNoticePrefix("orvanne-listen");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const listening::Parsed parsed = listening::parseCommand(arguments);
  if (!parsed.ok) {
    std::fprintf(stderr, "orvanne-listen: %s\n", parsed.error.c_str());
    // Only option errors get the hint; a bad config file has a status of its own.
    if (parsed.status == listening::usageStatus) std::fputs("Try orvanne-listen --help.\n", stderr);
    return parsed.status;
  }
  if (parsed.command.help) {
    std::fputs(listening::usageText().c_str(), stdout);
    return 0;
  }
  if (parsed.command.version) {
    std::printf("orvanne-listen %s\n", version::description);
    return 0;
  }
  if (parsed.command.listDevices) return listening::listDevices(parsed.command.settings, stdout, stderr);
  return listening::runListener(parsed.command, stdout);
}
