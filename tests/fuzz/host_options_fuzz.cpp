// The host's command line: the input split at its NUL bytes into the arguments after the program's name.
// A parse either succeeds with every option inside its range and a command tail as DOS would pass it, or fails
// with a message; and the tail it hands on goes through the program's own parser as in a real run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control/run_settings.hpp"
#include "fuzz_support.hpp"
#include "platform/host/host_options.hpp"

namespace {

// More arguments than any real command line has; past them the NUL bytes are dropped and the rest of the input
// joins the last argument.
constexpr size_t mostArguments = 64;

void checkOptions(const platform::HostOptions& options) {
  FUZZ_CHECK(options.cardBase % 0x10 == 0);
  if (options.scale) FUZZ_CHECK(*options.scale >= 1 && *options.scale <= 16);
  if (options.startTime) {
    const platform::StartTime& t = *options.startTime;
    FUZZ_CHECK(t.year >= 1980 && t.year <= 2099);
    FUZZ_CHECK(t.month >= 1 && t.month <= 12);
    FUZZ_CHECK(t.day >= 1 && t.day <= 31);
    FUZZ_CHECK(t.hour <= 23 && t.minute <= 59 && t.second <= 59);
  }
  if (options.maxRun) FUZZ_CHECK(*options.maxRun >= 0);
  if (options.keysPath) FUZZ_CHECK(!options.keysPath->empty());
  for (const platform::AudioSourceChoice* source : {&options.lineIn, &options.cd, &options.mic}) {
    if (source->kind == platform::AudioSourceKind::file || source->kind == platform::AudioSourceKind::device) {
      FUZZ_CHECK(!source->name.empty());
    }
  }
  if (options.audioOut.kind == platform::AudioSinkKind::file) {
    const std::string& path = options.audioOut.path;
    FUZZ_CHECK(path.size() > 4);
    std::string suffix = path.substr(path.size() - 4);
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    FUZZ_CHECK(suffix == ".wav");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments{"orvanne"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      current += static_cast<char>(data[i]);
    } else if (arguments.size() < mostArguments) {
      arguments.push_back(current);
      current.clear();
    }
  }
  if (size != 0) arguments.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  const platform::HostArguments parsed =
      platform::parseHostArguments(static_cast<int>(arguments.size()), argv.data());
  if (!parsed.ok) {
    FUZZ_CHECK(!parsed.error.empty());
    return 0;
  }
  FUZZ_CHECK(parsed.error.empty());
  checkOptions(parsed.options);

  // The program's arguments are the ones without "--" in front and all after a "--" of its own, joined as DOS
  // passes them: a blank before each, at most 127 characters, and a notice when the line had to be cut.
  std::string joined;
  bool hostOptionsEnded = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!hostOptionsEnded && argument == "--") {
      hostOptionsEnded = true;
    } else if (hostOptionsEnded || argument.rfind("--", 0) != 0) {
      joined += ' ';
      joined += argument;
    }
  }
  const std::string& tail = parsed.commandTail;
  if (joined.size() > platform::longestCommandTail) {
    FUZZ_CHECK(tail == joined.substr(0, platform::longestCommandTail));
    FUZZ_CHECK(parsed.notices.size() == 1);
  } else {
    FUZZ_CHECK(tail == joined);
    FUZZ_CHECK(parsed.notices.empty());
  }

  control::RunSettings settings;
  static_cast<void>(control::parseCommandLine(tail, settings));
  return 0;
}
