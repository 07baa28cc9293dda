/*
 * Times the matching work on one block and stores it as a percentage of real time in the program's
 * performance table. measureAllLengths puts each pattern length into the settings and calls
 * measurePerformance, which picks the table row by it, prepares the bit-count table and noise,
 * then times conditioning plus correlation. The start time lives in the program record, so it must
 * be stored before a percentage is taken. hasMmx must be settled beforehand, since it chooses the
 * path.
 */
#include "control/performance_test.hpp"

#include <span>

#include "control/system_timer.hpp"
#include "matching/conditioning.hpp"
#include "matching/correlation.hpp"
#include "matching/popcount_table.hpp"
#include "matching/pseudo_random.hpp"
#include "soundcard/card_buffers.hpp"

namespace control {

// The Pentium rows give one figure each; aggregate initialisation sets their remaining columns to
// 0.
const ReferenceTable referenceTable{
    .pentium = {"Pentium 133 Mhz", {{{154}, {122}, {100}}}},
    .duron = {"Duron 600 Mhz",
              {{{3287, 1766, 1280, 972, 790, 662, 577, 503, 452, 404, 363, 338},
                {2624, 1480, 1011, 779, 633, 532, 459, 400, 362, 321, 294, 270},
                {2222, 1233, 856, 650, 526, 442, 383, 331, 299, 269, 243, 224}}}},
    .athlon = {"Athlon 1130 Mhz",
               {{{5904, 3444, 2403, 1815, 1490, 1230, 1082, 955, 852, 757, 696, 643},
                 {4936, 2767, 1907, 1470, 1190, 996, 862, 761, 691, 613, 556, 515},
                 {4056, 2313, 1611, 1241, 994, 831, 720, 634, 568, 508, 465, 430}}}},
};

namespace {

// One block of the comparison input buffer, whatever it holds, smoothed and coded into BlockBits, with the
// filter and coder states that comparison mode uses: the block handler's work on a block.
void conditionMeasuredBlock(Program& program) {
  std::array<int16_t, matching::blockSamples> block{};
  const platform::ConventionalMemory& memory = program.pc.machine().memory();
  const uint32_t base = program.card.buffers.blockDmaBuffer.physical();
  for (std::size_t i = 0; i < block.size(); ++i) {
    // Samples lie two bytes apart, so sample 3 is read at base + 6; the cast turns the word 0xFFFF
    // into -1.
    block[i] = static_cast<int16_t>(memory.read16(static_cast<uint32_t>(base + 2 * i)));
  }
  matching::smoothSamples(block, program.conditioning.smoothing);
  matching::codeSlopeBits(block, program.correlation.input.blockBits, program.conditioning.slope);
}

}  // namespace

void measurePerformance(Program& program) {
  platform::Machine& machine = program.pc.machine();
  matching::CorrelationState& correlation = program.correlation;
  const uint16_t durationBlocks = program.settings.durationBlocks;
  PerformanceRow& row = performanceRow(program.performance, durationBlocks);

  startMeasureTimer(machine);
  matching::buildPopcountTable(correlation.popcountTable);
  // Noise for the correlation to work on.
  matching::fillPseudoRandom(correlation.input.bitHistory, program.pseudoRandom);
  matching::fillPseudoRandom(correlation.masks[0], program.pseudoRandom);
  // Taken after the table and the noise are made, so that their cost stays out of the plain
  // figure.
  storeStartTime(program);
  if (program.hasMmx == 0) {
    conditionMeasuredBlock(program);
    matching::correlateBlockPlain(correlation, durationBlocks);
    row.fill(0);
    row[0] = percentOfRealTime(program);
  } else {
    for (uint8_t patterns = 1; patterns <= performanceColumns; ++patterns) {
      // Starting afresh in each pass keeps the storing of the previous figure out of this one; 3
      // patterns end up in row[2].
      storeStartTime(program);
      conditionMeasuredBlock(program);
      matching::correlateBlockMmx(correlation, patterns, durationBlocks);
      row[patterns - 1] = percentOfRealTime(program);
    }
  }
  restoreSystemTimer(machine);
}

void measureAllLengths(Program& program) {
  // measurePerformance takes its length from the settings, so the user's value is saved here while
  // the loop overwrites it.
  const uint16_t userLength = program.settings.durationBlocks;
  for (const uint16_t length : {uint16_t{48}, uint16_t{60}, uint16_t{72}}) {
    program.settings.durationBlocks = length;
    measurePerformance(program);
  }
  program.settings.durationBlocks = userLength;
}

}  // namespace control
