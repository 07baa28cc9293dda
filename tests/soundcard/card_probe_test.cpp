// The start-up probe and its report on the text screen, for the cards it accepts and the ones it refuses.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/pc.hpp"
#include "platform/video/text_screen.hpp"
#include "screen/screen_state.hpp"
#include "screen/text_output.hpp"
#include "soundcard/card_config.hpp"
#include "soundcard/card_probe.hpp"

namespace soundcard_test {
namespace {

// Runs the start-up probe against simulated PCs that differ in card options, then judges it by its
// return value, the filled configuration and what is left on the text screen. Most tests build a
// ProbeRun, which probes in its constructor, so a test sets all its options first and afterwards
// only reads results. The report starts on row 8, directly below the MMX line, and the expected
// rows are indexed from there. One test drives the probe without ProbeRun because it must put a
// port tracer in place before the probe runs.
constexpr uint8_t mmxRow = 7;

struct ProbeRun {
  explicit ProbeRun(const platform::PcOptions& options) : pc(options), screen(screen::makeScreenState(screen::devicesOf(pc))) {
    // Start-up has written the mouse and MMX lines; the cursor stands at the end of the MMX line.
    screen::printDollarText(screen, mmxRow, 18, "MMX = Present");
    ok = soundcard::probeCard(pc.machine(), screen, config);
    rows = platform::readTextScreen(pc.machine().memory());
    // Trailing blanks go so that expected rows can be plain strings. On a blank row
    // find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is erased and
    // compares equal to "".
    for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  }
  uint8_t attribute(uint8_t row, uint8_t column) const {
    // A text cell is two bytes, the character and then its attribute, hence the + 1.
    return pc.machine().memory().read8(platform::textCellAddress(row, column) + 1);
  }

  // Members are constructed in this order: screen is built from the devices of pc, so pc has to
  // stay ahead of it.
  platform::Pc pc;
  screen::ScreenState screen;
  soundcard::CardConfig config;
  bool ok = false;
  std::array<std::string, platform::textRows> rows;
};

// The defaults describe a card that the probe accepts: base 220h, IRQ 5, DMA 1 and 5.
platform::PcOptions cardOptions(uint16_t base = 0x220, uint8_t interruptSetup = 0x02, uint8_t dmaSetup = 0x22) {
  platform::PcOptions options;
  options.card.basePort = base;
  options.card.interruptSetup = interruptSetup;
  options.card.dmaSetup = dmaSetup;
  return options;
}

// Rows 8 and on as the report leaves them, blank rows included up to the last one given.
void expectRows(const ProbeRun& run, const std::vector<std::string>& fromRow8) {
  for (size_t i = 0; i < fromRow8.size(); ++i) EXPECT_EQ(run.rows[8 + i], fromRow8[i]) << "row " << 8 + i;
  // Rows past the expected ones must be blank, so a probe that reports more after a failure is
  // caught here.
  for (size_t row = 8 + fromRow8.size(); row < platform::textRows; ++row) EXPECT_EQ(run.rows[row], "") << row;
  EXPECT_EQ(run.rows[mmxRow], "                  MMX = Present");
}

TEST(CardProbe, ReportsTheCardAsFoundWithEveryValueInColumn25) {
  ProbeRun run(cardOptions());
  ASSERT_TRUE(run.ok);
  expectRows(run, {"      Sound Blaster 16 = Present", "           DSP version = 4.13",
                   "          Base Address = 220h", "                   IRQ = 5", "             DMA 8-bit = 1",
                   "            DMA 16-bit = 5", "  Virtual DMA Services = Present"});
  const soundcard::CardConfig& c = run.config;
  EXPECT_EQ(c.basePort, 0x220);
  EXPECT_EQ(c.dspMajor, 4);
  EXPECT_EQ(c.dspMinor, 13);
  EXPECT_EQ(c.irqLine, 5);
  EXPECT_EQ(c.irqVector, 0x0D);
  EXPECT_EQ(c.dma8Channel, 1);
  EXPECT_EQ(c.dma16Channel, 5);
  for (uint8_t row = 8; row <= 14; ++row) EXPECT_EQ(run.attribute(row, 25), 0x07) << int{row};
}

TEST(CardProbe, ACardOnlyAt260IsFoundOnTheThirdTry) {
  ProbeRun run(cardOptions(0x260));
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.config.basePort, 0x260);
  EXPECT_EQ(run.rows[10], "          Base Address = 260h");
}

TEST(CardProbe, TriesTheBasePortsInOrder) {
  platform::Pc pc(cardOptions(0x280));
  screen::ScreenState screen = screen::makeScreenState(screen::devicesOf(pc));
  std::vector<uint16_t> resetPorts;
  pc.machine().ports().setTracer([&](const platform::PortAccess& access) {
    // The reset port is base + 6, and the low digit alone is tested so that a try at any base is
    // seen. Only the write of 1 counts, which gives one entry per try.
    if (access.isWrite && (access.port & 0xF) == 0x6 && access.value == 1) resetPorts.push_back(access.port);
  });
  soundcard::CardConfig config;
  ASSERT_TRUE(soundcard::probeCard(pc.machine(), screen, config));
  EXPECT_EQ(resetPorts, (std::vector<uint16_t>{0x226, 0x246, 0x266, 0x286}));
}

TEST(CardProbe, WithoutACardTheFailureFollowsTheMmxLine) {
  platform::PcOptions options = cardOptions();
  options.card.present = false;
  ProbeRun run(options);
  EXPECT_FALSE(run.ok);
  expectRows(run, {"*** Failed to reset DSP: Sound Blaster 16 not detected !"});
  // The message stands on row 8 and ends its line, which leaves the cursor at row 9, column 0.
  EXPECT_EQ(run.pc.video().cursor(), (platform::CursorPosition{9, 0}));
}

struct VersionCase {
  uint8_t major;
  uint8_t minor;
  bool ok;
  // Expected text from row 8 on; for an accepted card these are just the first rows of a longer
  // report.
  std::vector<std::string> rows;
};

TEST(CardProbe, OnlyA4xxDspIsAccepted) {
  // Major version 3 is refused, while 4 and 5 both pass. A one-digit minor version is padded with
  // a space, so 4 and 5 print as "4. 5".
  const std::array<VersionCase, 3> cases{{
      {3, 2, false,
       {"*** Sorry, you have early Sound Blaster card (DSP version 3. 2)",
        "*** Sound Blaster 16 compatible card must have DSP version 4.XX !"}},
      {4, 5, true, {"      Sound Blaster 16 = Present", "           DSP version = 4. 5"}},
      {5, 0, true, {"      Sound Blaster 16 = Present", "           DSP version = 5. 0"}},
  }};
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "DSP " << int{c.major} << "." << int{c.minor});
    platform::PcOptions options = cardOptions();
    options.card.dspMajor = c.major;
    options.card.dspMinor = c.minor;
    ProbeRun run(options);
    EXPECT_EQ(run.ok, c.ok);
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(run.rows[8 + i], c.rows[i]);
    // Only a refusal ends the report here, so only then must the remaining rows be blank.
    if (!c.ok) expectRows(run, c.rows);
  }
}

struct SetupCase {
  uint8_t interruptSetup;
  uint8_t dmaSetup;
  bool ok;
  std::map<size_t, std::string> rows;  // by row
};

TEST(CardProbe, TheSetupRegistersGiveTheLineAndChannelsOrAConfigurationFailure) {
  const std::string failure = "Not Detect - Sound Card was not configured before !";
  // Setup 0x12 still gives IRQ 5 despite the extra bit 4, but 0x06 selects two lines and fails.
  // For DMA, 0x88 gives channels 3 and 7, and 0x02 has no 16-bit channel, so the 16-bit transfers
  // share channel 1. 0x04 names no 8-bit channel and 0x23 names two (0 and 1), so both fail. The
  // blank rows listed after a failure show that the probe stops there.
  const std::array<SetupCase, 7> cases{{
      {0x12, 0x22, true, {{11, "                   IRQ = 5"}}},
      {0x08, 0x88, true,
       {{11, "                   IRQ = 10"}, {12, "             DMA 8-bit = 3"}, {13, "            DMA 16-bit = 7"}}},
      {0x06, 0x22, false, {{11, "                   IRQ = " + failure}, {12, ""}, {13, ""}, {14, ""}}},
      {0x02, 0x22, true, {{12, "             DMA 8-bit = 1"}, {13, "            DMA 16-bit = 5"}}},
      {0x02, 0x02, true, {{12, "             DMA 8-bit = 1"}, {13, "            DMA 16-bit = 1"}}},
      {0x02, 0x04, false, {{12, "             DMA 8-bit = " + failure}, {13, ""}, {14, ""}}},
      {0x02, 0x23, false, {{12, "             DMA 8-bit = " + failure}, {13, ""}, {14, ""}}},
  }};
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "setup 0x" << int{c.interruptSetup} << ", 0x" << int{c.dmaSetup});
    ProbeRun run(cardOptions(0x220, c.interruptSetup, c.dmaSetup));
    EXPECT_EQ(run.ok, c.ok);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(run.rows[row], text) << "row " << row;
    if (!c.ok) {
      // The failure ends its line: the cursor is at the start of the next one.
      EXPECT_EQ(run.pc.video().cursor().column, 0);
      // The map is sorted by row and a failing case lists the failing row first: 0x06 fails on row
      // 11, so the cursor must be on row 12.
      EXPECT_EQ(run.pc.video().cursor().row, c.rows.begin()->first + 1);
    }
  }
}

TEST(CardProbe, WithoutVirtualDmaServicesTheAdviceIsLightRedWithABlinkingWarning) {
  platform::PcOptions options = cardOptions();
  options.virtualDmaServices = false;
  ProbeRun run(options);
  // Missing services only bring advice; the card is still accepted.
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.rows[14], "  Virtual DMA Services = Not Present");
  EXPECT_EQ(run.rows[15], " WARNING: It is nesesary to include these strings in CONFIG.SYS file:");
  EXPECT_EQ(run.rows[16], "                     DEVICE=C:\\path\\HIMEM.SYS");
  EXPECT_EQ(run.rows[17], "                     DEVICE=C:\\path\\EMM386.EXE D=48 NOEMS");
  EXPECT_EQ(run.attribute(15, 0), 0x07);
  // 0x8C is light red (0x0C) with the blink bit 0x80. The eight cells are "WARNING:" with its
  // colon, and the blanks on either side keep 0x07.
  for (uint8_t column = 1; column <= 8; ++column) EXPECT_EQ(run.attribute(15, column), 0x8C) << int{column};
  EXPECT_EQ(run.attribute(15, 9), 0x07);
  // 220 cells from row 15, column 10: the rest of row 15, all of row 16, and row 17 up to column 69.
  for (uint16_t cell = 0; cell < 220; ++cell) {
    // Cells are counted across row ends: 70 on row 15, 80 on row 16 and 70 on row 17. The last,
    // cell 219, is 1210 + 219 = 1429, or row 17, column 69.
    const uint16_t at = 15 * 80 + 10 + cell;
    EXPECT_EQ(run.attribute(static_cast<uint8_t>(at / 80), static_cast<uint8_t>(at % 80)), 0x0C) << cell;
  }
  // The first cell past the coloured run, and then the value on the row above it, show that the
  // colour does not spill over.
  EXPECT_EQ(run.attribute(17, 70), 0x07);
  EXPECT_EQ(run.attribute(14, 25), 0x07);
}

}  // namespace
}  // namespace soundcard_test
