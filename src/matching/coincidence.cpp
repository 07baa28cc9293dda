#include "matching/coincidence.hpp"

#include "matching/comparison_endings.hpp"
#include "screen/comparison_screen_panel.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/coincidence_log.hpp"
#include "storage/wav_files.hpp"

namespace matching {

namespace {

// The last 3.0 s of input under "checks\checkXXX\MMDDhhmm.wav", in the directory made when comparison mode
// started. Two coincidences of one pattern within a minute share the name: the later file replaces the other.
void saveCheckFile(ComparisonContext& context, uint8_t patternNumber) {
  platform::Pc& pc = context.pc;
  storage::CheckFilePath& path = context.state.checkFile;
  storage::setCheckFilePattern(path, patternNumber);
  storage::makeCheckFileName(pc.bios(), storage::checkFileBaseName(path));
  std::array<uint8_t, storage::creationStampSize> stamp = storage::blankCreationStamp;
  storage::stampCreationDate(pc.bios(), stamp);
  if (!storage::writeCheckFile(pc.dos(), storage::checkFilePathString(path), context.conditioning.captureRing,
                               patternNumber, stamp)) {
    failFileOperation(context);
  }
}

}  // namespace

void handleLevel(ComparisonContext& context, uint8_t level, uint8_t channel) {
  ComparisonState& state = context.state;
  const RunSettings& settings = context.settings;
  ChannelState& channelState = state.channels[channel];
  state.currentChannel = channel;
  channelState.currentLevel = level;
  if (level < settings.threshold) {
    channelState.inCoincidence = 0;
    return;
  }
  // Counted once per rise: the level must fall below the threshold before this channel counts again.
  if (channelState.inCoincidence != 0) return;
  channelState.inCoincidence = 1;
  channelState.coincidenceCount = static_cast<uint16_t>(channelState.coincidenceCount + 1);
  screen::writeChannelCount(context.screen, channel, channelState.coincidenceCount);

  state.matchedPattern = state.list.patterns[channel];
  if (settings.checkFiles != 0) saveCheckFile(context, state.matchedPattern);
  platform::Pc& pc = context.pc;
  if (!storage::writeLogCoincidence(pc.dos(), pc.bios(), state.rowTail, settings.signalSource,
                                    settings.checkFiles != 0, state.matchedPattern, context.catalogue,
                                    state.checkFile)) {
    failFileOperation(context);
  }
  if (settings.autoExit != 0) autoExit(context, state.matchedPattern);
}

}  // namespace matching
