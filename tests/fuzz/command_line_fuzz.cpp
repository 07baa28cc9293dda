// The program's command line: any tail of any length and bytes. A parse that succeeds leaves every setting
// inside the range its field allows; a tail with something in it but no "/" never succeeds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "control/run_settings.hpp"
#include "fuzz_support.hpp"

namespace {

void checkSettings(const control::RunSettings& settings) {
  FUZZ_CHECK(settings.signalSource <= control::signalMicrophone);
  FUZZ_CHECK(settings.inputVolume <= 31);
  FUZZ_CHECK(settings.outputVolume <= 31);
  FUZZ_CHECK(settings.threshold <= 54);
  FUZZ_CHECK(settings.durationBlocks == 48 || settings.durationBlocks == 60 || settings.durationBlocks == 72);
  FUZZ_CHECK(settings.orderedCount <= control::maxOrderedPatterns);
  for (size_t i = 0; i < control::maxOrderedPatterns; ++i) {
    // Entries past the count stay as they were: empty.
    if (i < settings.orderedCount) FUZZ_CHECK(settings.orderedPatterns[i] >= 1);
    else FUZZ_CHECK(settings.orderedPatterns[i] == 0);
  }
  for (const uint8_t flag : {settings.checkFiles, settings.autoExit, settings.compareImmediately,
                             settings.scrollDiagrams}) {
    FUZZ_CHECK(flag <= 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer's buffer is exactly `size` bytes long, so a look past the tail's end is a heap overflow.
  const std::string_view tail(reinterpret_cast<const char*>(data), size);
  control::RunSettings settings;
  const bool parsed = control::parseCommandLine(tail, settings);
  if (size <= 1) FUZZ_CHECK(parsed);
  if (size > 1 && tail.find('/') == std::string_view::npos) FUZZ_CHECK(!parsed);
  if (parsed) checkSettings(settings);
  return 0;
}
