// Whole runs of the real orvanne-scan: pattern files written by the program's own writer, generated
// recordings with known bursts, and every output checked against comparison mode's engine run sequentially.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/host/cp866.hpp"
#include "platform/host/sound_file.hpp"
#include "scan/comparison_reference.hpp"
#include "scan/level_plot.hpp"
#include "scan/text_formats.hpp"
#include "scan_fixtures.hpp"
#include "storage/wav_layout.hpp"

namespace scan {
namespace {

namespace fs = std::filesystem;
using testing::burstStartForBlock;
using testing::lines;
using testing::runScanProgram;

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, so a
// missing output shows up in the caller's comparison of sizes or contents.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Patterns 3 and 9 are noise bursts, 5 is silence (refused). one.wav holds pattern 3's burst ending in blocks
// 100 and 290 and pattern 9's in block 200; two.wav pattern 9's in block 80; damaged.wav is no sound file.
class ScanProgram : public ::testing::Test {
 protected:
  // Runs once for the whole suite: the generated sounds are the same for every test, and the
  // reference runs kept in the scene are too slow to repeat. Tests must treat the scene as
  // read-only, apart from the lazy filling in oneReference and twoReference.
  static void SetUpTestSuite() {
    scene = std::make_unique<Scene>();
    scene->patterns = {testing::noiseBurst(1), PatternSamples{}, testing::noiseBurst(2)};
    // A burst is 72 blocks long, so the ends at 100, 200 and 290 leave the three bursts clear of
    // each other: the last one starts around block 218, after the second has ended in block 200.
    // An end much before block 72 would leave no room for a whole burst.
    scene->one = testing::inputWithBursts(300, 99,
                                          {{&scene->patterns[0], burstStartForBlock(100)},
                                           {&scene->patterns[2], burstStartForBlock(200)},
                                           {&scene->patterns[0], burstStartForBlock(290)}});
    scene->two = testing::inputWithBursts(100, 97, {{&scene->patterns[2], burstStartForBlock(80)}});
  }

  // Comparison mode's engine over the two recordings, run when a test first needs it (it takes a while).
  static const ReferenceRun& oneReference() {
    // The 72 blocks and threshold 29 given to the engine are the program's defaults, so the result
    // is comparable to runs that leave --length and --threshold alone. The engine gets all three
    // patterns, the silent one included, and has to refuse it just as the program does.
    if (!scene->oneReference) {
      scene->oneReference =
          std::make_unique<ReferenceRun>(runComparisonReference(scene->one, scene->patterns, 72, 29));
    }
    return *scene->oneReference;
  }
  static const ReferenceRun& twoReference() {
    if (!scene->twoReference) {
      scene->twoReference =
          std::make_unique<ReferenceRun>(runComparisonReference(scene->two, scene->patterns, 72, 29));
    }
    return *scene->twoReference;
  }
  // Frees the sounds and reference runs at the suite's end instead of leaving them to static
  // destruction.
  static void TearDownTestSuite() { scene.reset(); }

  // GoogleTest builds a new fixture object for each test, so every test gets its own scratch
  // directory with fresh files and may add to or change them. The sounds written here come from
  // the shared scene.
  void SetUp() override {
    // The pattern writer takes remarks in CP866, while the reports are expected to hold the same
    // word in UTF-8, so this remark covers the conversion on the way out.
    door = cp866(U"Дверь");
    testing::writePatternFile(scratch.path(), 3, scene->patterns[0], door);
    testing::writePatternFile(scratch.path(), 5, scene->patterns[1], "quiet");
    // The comma and the quotation marks are there to make the CSV and JSON writers quote and
    // escape.
    testing::writePatternFile(scratch.path(), 9, scene->patterns[2], "Bell, \"big\"");
    testing::writeInput(scratch.file("one.wav"), scene->one);
    testing::writeInput(scratch.file("two.wav"), scene->two);
    std::ofstream(scratch.path() / "damaged.wav") << "RIFF\x10\0\0\0WAVEfmt nonsense";
  }

  // Each character must have a CP866 code, as the conversion's result is dereferenced directly.
  static std::string cp866(const std::u32string& text) {
    std::string bytes;
    for (const char32_t c : text) bytes += static_cast<char>(*platform::unicodeToCp866(c));
    return bytes;
  }

  // The level of a reference coincidence, as text.
  static std::string levelAt(const ReferenceRun& run, uint32_t block, uint16_t channel) {
    for (const Coincidence& c : run.coincidences) {
      if (c.block == block && c.channel == channel) return std::to_string(c.level);
    }
    // Reports a failure without leaving the test, since the fatal assertions cannot be used in a
    // function that returns a value. The "?" then makes the caller's comparison fail visibly too.
    ADD_FAILURE() << "no coincidence in block " << block << " on channel " << channel;
    return "?";
  }

  // The scratch directory is the working directory, which is why tests can pass bare file names
  // and why the default "patterns" directory is found.
  testing::ProgramRun run(const std::vector<std::string>& arguments) {
    return runScanProgram(arguments, scratch.path());
  }

  // The two reference pointers stay null until a test asks for them, so running a single test that
  // needs no reference skips the slow engine.
  struct Scene {
    std::vector<PatternSamples> patterns;
    testing::Samples one;
    testing::Samples two;
    std::unique_ptr<ReferenceRun> oneReference;
    std::unique_ptr<ReferenceRun> twoReference;
  };
  static std::unique_ptr<Scene> scene;
  testing::ScratchDirectory scratch;
  std::string door;
};
std::unique_ptr<ScanProgram::Scene> ScanProgram::scene;

TEST_F(ScanProgram, PrintsEveryCoincidenceInTimeOrderAsATable) {
  const auto result = run({"one.wav", "two.wav"});
  EXPECT_EQ(result.status, 0) << result.err;
  const auto& one = oneReference();
  const auto& two = twoReference();
  // A time is the end of the block, at 24 blocks a second: block 100 gives 101 / 24 = 4.208 and
  // block 290 gives 291 / 24 = 12.125. The remark column is padded by characters, not bytes, as
  // the five Cyrillic letters take ten bytes in UTF-8. Levels run from the threshold of 29 up to
  // 54, so they have two digits and the spaces before them can be fixed.
  const std::vector<std::string> expected{
      "file           time  pattern  remark                            level",
      "one.wav       4.208      003  Дверь                                " + levelAt(one, 100, 0),
      "one.wav       8.375      009  Bell, \"big\"                          " + levelAt(one, 200, 1),
      "one.wav      12.125      003  Дверь                                " + levelAt(one, 290, 0),
      "two.wav       3.375      009  Bell, \"big\"                          " + levelAt(two, 80, 1),
  };
  EXPECT_EQ(lines(result.out), expected);
  // The refused pattern is a message on standard error and leaves the status at 0, because
  // patterns 3 and 9 remain to compare.
  EXPECT_NE(result.err.find("pattern 005 is not acceptable (0 rising samples"), std::string::npos) << result.err;
}

TEST_F(ScanProgram, WritesCsvAndJson) {
  const std::string l100 = levelAt(oneReference(), 100, 0);
  const std::string l200 = levelAt(oneReference(), 200, 1);
  const std::string l290 = levelAt(oneReference(), 290, 0);
  const auto csv = run({"--format=csv", "one.wav"});
  EXPECT_EQ(csv.status, 0);
  // Here the pattern number has no leading zeros, unlike the table's 003. The remark with a comma
  // and quotation marks is enclosed in quotes with the inner ones doubled, while the plain one
  // stays bare.
  EXPECT_EQ(csv.out, "file,time,pattern,remark,level\n"
                     "one.wav,4.208,3,Дверь," + l100 + "\n" +
                     "one.wav,8.375,9,\"Bell, \"\"big\"\"\"," + l200 + "\n" +
                     "one.wav,12.125,3,Дверь," + l290 + "\n");
  const auto json = run({"--format", "json", "one.wav"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out,
            "[\n"
            "  {\"file\": \"one.wav\", \"time\": 4.208, \"pattern\": 3, \"remark\": \"Дверь\", \"level\": " + l100 +
                "},\n"
                "  {\"file\": \"one.wav\", \"time\": 8.375, \"pattern\": 9, \"remark\": \"Bell, \\\"big\\\"\", "
                "\"level\": " + l200 + "},\n"
                "  {\"file\": \"one.wav\", \"time\": 12.125, \"pattern\": 3, \"remark\": \"Дверь\", \"level\": " +
                l290 + "}\n"
                "]\n");
  // Pattern 3 does not occur in two.wav, and a report without coincidences must still be a valid
  // JSON document.
  const auto none = run({"--format=json", "--only=3", "two.wav"});
  EXPECT_EQ(none.out, "[]\n");
}

TEST_F(ScanProgram, TakesOtherFormatsAndChannelCounts) {
  // two.wav's sound in both channels of a FLAC file: mixed to mono it is the same sound, sample for sample.
  std::vector<int16_t> stereo;
  for (const int16_t s : scene->two) stereo.insert(stereo.end(), {s, s});
  ASSERT_EQ(platform::writeSoundFile(scratch.file("two.flac"), platform::SoundFileType::flacPcm16, 6144, 2, stereo),
            "");
  const auto flac = run({"--format=csv", "--levels=flac.csv", "two.flac"});
  const auto wav = run({"--format=csv", "--levels=wav.csv", "two.wav"});
  EXPECT_EQ(flac.status, 0) << flac.err;
  ASSERT_EQ(lines(flac.out).size(), 2u);
  EXPECT_EQ(lines(flac.out)[1].substr(0, 17), "two.flac,3.375,9,");
  // The offsets 9 and 8 skip "two.flac," and "two.wav,", so time, pattern, remark and level must
  // agree between the two files.
  EXPECT_EQ(lines(flac.out)[1].substr(9), lines(wav.out)[1].substr(8));
}

TEST_F(ScanProgram, OnlyComparesTheNamedPatterns) {
  // Pattern 4 has no file. It is named on standard error, and the scan goes on with pattern 9 at
  // status 0.
  const auto result = run({"--only", "9,4", "--format=csv", "one.wav", "two.wav"});
  EXPECT_EQ(result.status, 0) << result.err;
  const auto rows = lines(result.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].substr(0, 18), "one.wav,8.375,9,\"B");
  EXPECT_EQ(rows[2].substr(0, 18), "two.wav,3.375,9,\"B");
  EXPECT_NE(result.err.find("pattern 004: no pattern file patt004.wav"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("005"), std::string::npos) << "pattern 5 was not asked for";
}

TEST_F(ScanProgram, TimingCountsThePatternsAndThreadsInWords) {
  const auto one = run({"--timing", "--only=9", "--threads=1", "two.wav"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.err.find("orvanne-scan: 1 pattern prepared in "), std::string::npos) << one.err;
  EXPECT_NE(one.err.find(" on 1 thread\n"), std::string::npos) << one.err;
  // The FFT's plans come from the wisdom file in the tests' own cache (CTest names it), or are measured and
  // kept there.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // The newline at the end makes the search match the whole path up to the end of the message.
  const std::string wisdom = (cache != nullptr ? std::string(cache) : "") + "/orvanne/fftw-wisdom\n";
  // Either message is right, depending on whether an earlier run has already left a wisdom file in
  // the cache. Without XDG_CACHE_HOME the test cannot tell the expected path, so the check passes.
  EXPECT_TRUE(one.err.find("orvanne-scan: transform plans read from " + wisdom) != std::string::npos ||
              one.err.find("orvanne-scan: transform plans measured and kept in " + wisdom) != std::string::npos ||
              cache == nullptr)
      << one.err;
  const auto two = run({"--timing", "--only=3,9", "--threads=2", "two.wav"});
  EXPECT_NE(two.err.find("orvanne-scan: 2 patterns prepared in "), std::string::npos) << two.err;
  EXPECT_NE(two.err.find(" on 2 threads\n"), std::string::npos) << two.err;
}

TEST_F(ScanProgram, FirstEndsWithThePatternNumber) {
  const auto one = run({"--first", "one.wav", "two.wav"});
  EXPECT_EQ(one.status, 3);
  EXPECT_EQ(lines(one.out).size(), 2u);
  const auto two = run({"--first", "--format=csv", "two.wav", "one.wav"});
  EXPECT_EQ(two.status, 9);
  EXPECT_EQ(lines(two.out), (std::vector<std::string>{"file,time,pattern,remark,level",
                                                      "two.wav,3.375,9,\"Bell, \"\"big\"\"\"," +
                                                          levelAt(twoReference(), 80, 1)}));
  const auto none = run({"--first", "--only=3", "two.wav"});
  EXPECT_EQ(none.status, 0);
}

// The bad files stand on both sides of two.wav, so this shows that scanning continues after a
// failure and that a later success does not reset the status of 2.
TEST_F(ScanProgram, ADamagedFileIsReportedAndTheOthersScanned) {
  const auto result = run({"--format=csv", "damaged.wav", "two.wav", "absent.flac"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(lines(result.out).size(), 2u);
  EXPECT_NE(result.err.find("damaged.wav"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("absent.flac"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("skipped"), std::string::npos);
}

TEST_F(ScanProgram, BadUseEndsWithStatusTwo) {
  const auto missing = run({"--patterns", "nowhere", "one.wav"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("the patterns directory nowhere does not exist"), std::string::npos) << missing.err;
  const auto badOption = run({"--threshold=60", "one.wav"});
  EXPECT_EQ(badOption.status, 2);
  EXPECT_NE(badOption.err.find("Usage: orvanne-scan"), std::string::npos);
  // The directory exists but holds no patterns, which is a different error from the missing
  // directory above.
  fs::create_directories(scratch.path() / "empty" / "patterns");
  const auto nothing = run({"--patterns=empty/patterns", "one.wav"});
  EXPECT_EQ(nothing.status, 2);
  EXPECT_NE(nothing.err.find("no acceptable pattern"), std::string::npos);
}

TEST_F(ScanProgram, FailedWritesAreReported) {
  const auto levels = run({"--levels=no/such/dir/l.csv", "two.wav"});
  EXPECT_EQ(levels.status, 2);
  EXPECT_EQ(levels.out, "") << "nothing is scanned when an output cannot be made";
  EXPECT_NE(levels.err.find("cannot write no/such/dir/l.csv"), std::string::npos) << levels.err;
  // A write-protected pattern directory: the program's check-file writer fails, the scan goes on.
  fs::create_directories(scratch.path() / "checks" / "check009");
  fs::permissions(scratch.path() / "checks" / "check009", fs::perms::owner_write, fs::perm_options::remove);
  const auto checks = run({"--check-files=checks", "--format=csv", "two.wav"});
  // Write permission is given back straight after the run, because files in a directory cannot be
  // deleted without it.
  fs::permissions(scratch.path() / "checks" / "check009", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(checks.status, 2);
  // The heading and two.wav's coincidence are still reported although its check file failed.
  EXPECT_EQ(lines(checks.out).size(), 2u);
  EXPECT_NE(checks.err.find("cannot write the check file checks/check009/two-0h00m03.375s.wav"), std::string::npos)
      << checks.err;
  // A recording whose name leaves no room for the time in its check file's name.
  const std::string longStem(250, 'n');
  fs::copy_file(scratch.path() / "two.wav", scratch.path() / (longStem + ".wav"));
  const auto longName = run({"--check-files=long", "--format=csv", longStem + ".wav"});
  EXPECT_EQ(longName.status, 2);
  EXPECT_EQ(lines(longName.out).size(), 2u);
  EXPECT_NE(longName.err.find("-0h00m03.375s.wav: its name is 267 bytes long, more than the 255"), std::string::npos)
      << longName.err;
}

TEST_F(ScanProgram, AReportThatCannotBeWrittenEndsWithStatusTwo) {
  // Writes to /dev/full fail with "No space left on device". Output may be buffered, so such an
  // error can appear as late as the final flush, and a report this short would hide it from a
  // program that did not check there.
  for (const char* format : {"table", "csv", "json"}) {
    SCOPED_TRACE(format);
    const auto full = runScanProgram({std::string("--format=") + format, "one.wav"}, scratch.path(), "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find("cannot write the report to standard output: No space left on device"),
              std::string::npos)
        << full.err;
  }
  // Without the write error the status would be 3, for pattern 3 in one.wav, so the failure has to
  // win over the pattern number.
  const auto first = runScanProgram({"--first", "one.wav"}, scratch.path(), "/dev/full");
  EXPECT_EQ(first.status, 2) << "a coincidence that could not be reported is no answer";
}

TEST_F(ScanProgram, TheTableShowsControlCharactersInNamesAsEscapes) {
  // A raw newline would split the table row in two. The file column is sized by the escaped name,
  // which is 15 characters wide where the raw name has 13.
  fs::copy_file(scratch.path() / "two.wav", scratch.path() / "new\nline\t.wav");
  const auto result = run({"new\nline\t.wav"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(lines(result.out), (std::vector<std::string>{
                                   "file                   time  pattern  remark                            level",
                                   "new\\nline\\t.wav       3.375      009  Bell, \"big\"                          " +
                                       levelAt(twoReference(), 80, 1)}));
}

TEST_F(ScanProgram, LevelsFileHoldsComparisonModesLevels) {
  const auto result = run({"--levels=levels.csv", "one.wav", "two.wav"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto rows = lines(readFile(scratch.path() / "levels.csv"));
  // One heading, then a row per block of each recording. The size is asserted because the loops
  // below index rows without a check.
  ASSERT_EQ(rows.size(), 1u + 300 + 100);
  // The refused pattern 5 gets no column.
  EXPECT_EQ(rows[0], "file,block,time,p003,p009");
  // The reference keeps its levels block after block with two channels in each, so block 100 has
  // pattern 3's level at index 200 and pattern 9's at 201.
  const auto expectedRow = [](const std::string& file, const ReferenceRun& reference, uint32_t block) {
    return file + "," + std::to_string(block) + "," + blockEndTime(block) + "," +
           std::to_string(reference.levels[block * 2]) + "," + std::to_string(reference.levels[block * 2 + 1]);
  };
  // ASSERT stops at the first differing row instead of reporting hundreds.
  for (uint32_t b = 0; b < 300; ++b) ASSERT_EQ(rows[1 + b], expectedRow("one.wav", oneReference(), b));
  // two.wav's rows follow one.wav's from row 301, and its block numbers start again at 0.
  for (uint32_t b = 0; b < 100; ++b) ASSERT_EQ(rows[301 + b], expectedRow("two.wav", twoReference(), b));
}

// Compares report and levels from one thread with popcount, six threads with FFT, and the
// automatic choice. The levels test checks the automatic run against the reference engine, so
// equality here extends that result to both forced methods.
TEST_F(ScanProgram, OutputDoesNotDependOnThreadsOrMethod) {
  const auto single = run({"--threads=1", "--method=popcount", "--levels=a.csv", "one.wav", "two.wav"});
  const auto many = run({"--threads=6", "--method=fft", "--levels=b.csv", "one.wav", "two.wav"});
  const auto automatic = run({"--levels=c.csv", "one.wav", "two.wav"});
  EXPECT_EQ(single.status, 0);
  EXPECT_EQ(single.out, many.out);
  EXPECT_EQ(single.out, automatic.out);
  EXPECT_EQ(readFile(scratch.path() / "a.csv"), readFile(scratch.path() / "b.csv"));
  EXPECT_EQ(readFile(scratch.path() / "a.csv"), readFile(scratch.path() / "c.csv"));
}

struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

TEST_F(ScanProgram, PlotIsAPictureOfTheLevels) {
  const auto result = run({"--plot=levels.png", "one.wav", "two.wav"});
  ASSERT_EQ(result.status, 0) << result.err;
  png_image image;
  // libpng's simplified reading interface needs the structure cleared and the version set before
  // the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, scratch.file("levels.png").c_str()), 0) << image.message;
  // The format is chosen between the two read calls: it makes libpng convert to three bytes a
  // pixel whatever the file holds, and PNG_IMAGE_SIZE on the next line depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << image.message;

  // A section per recording, one below the other, each as wide as its length allows: one.wav's 300 blocks of
  // 5 columns each, two.wav's 100 blocks of 16.
  const uint32_t section = plot::headerHeight + 2 * plot::bandHeight + plot::footerHeight;
  ASSERT_EQ(plotSectionHeight(2), section);
  // A block's width is 1600 divided by the block count, rounded down: 1600 / 300 gives 5 columns
  // and 1600 / 100 gives 16.
  ASSERT_EQ(image.width, plot::labelWidth + 1600);
  ASSERT_EQ(image.height, 2 * section);
  // Rows are packed without padding, as the read was given a row stride of 0, so a pixel starts at
  // (y * width + x) * 3.
  const auto at = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  const Rgb white{0xFF, 0xFF, 0xFF}, yellow{0xFF, 0xFF, 0x55}, lightRed{0xFF, 0x55, 0x55}, black{0, 0, 0},
      darkGrey{0x55, 0x55, 0x55}, lightBlue{0x55, 0x55, 0xFF};
  const uint32_t band0 = plot::headerHeight;
  const uint32_t band1 = plot::headerHeight + plot::bandHeight;
  const uint32_t x100 = plot::labelWidth + 5 * 100;  // one.wav, block 100: pattern 3's coincidence
  for (uint32_t dx = 0; dx < 5; ++dx) {
    // Row 2 of a band carries the white coincidence mark across the block's full width, and the
    // row just above the baseline belongs to the yellow level bar.
    EXPECT_EQ(at(x100 + dx, band0 + 2), white) << dx;
    EXPECT_EQ(at(x100 + dx, band0 + plot::baselineRow - 1), yellow);
    EXPECT_EQ(at(x100 + dx, band1 + 2), black) << "pattern 9 has no coincidence there";
  }
  const uint32_t x80 = plot::labelWidth + 16 * 80;  // two.wav, block 80: pattern 9's, in the second section
  for (uint32_t dx = 0; dx < 16; ++dx) {
    // The section offset moves to two.wav's half of the picture, where the mark is in pattern 9's
    // band and pattern 3's stays black.
    EXPECT_EQ(at(x80 + dx, section + band1 + 2), white) << dx;
    EXPECT_EQ(at(x80 + dx, section + band0 + 2), black) << dx;
  }
  // The dashed threshold line where the level is low; nothing right of one.wav's 1500 columns; the line
  // between the sections.
  const uint32_t x10 = plot::labelWidth + 5 * 10;
  // A level step is one pixel row, so the threshold of 29 lies 29 rows above the baseline. Column
  // x10 falls on a dash and the next one in a gap.
  EXPECT_EQ(at(x10, band0 + plot::baselineRow - 29), lightRed);
  EXPECT_EQ(at(x10 + 1, band0 + plot::baselineRow - 29), black);
  EXPECT_EQ(at(plot::labelWidth + 1550, band0 + plot::baselineRow - 29), black);
  EXPECT_EQ(at(plot::labelWidth + 1550, section - 1), darkGrey);
  // Each section names its recording at its top, in light blue.
  for (const uint32_t top : {0u, section}) {
    int namePixels = 0;
    for (uint32_t y = top; y < top + plot::headerHeight; ++y) {
      // Seven characters of 8 pixels cover "one.wav" and "two.wav". Counting coloured pixels shows
      // that text is there without tying the test to the font's exact shapes.
      for (uint32_t x = plot::labelWidth; x < plot::labelWidth + 7 * 8; ++x) namePixels += at(x, y) == lightBlue;
    }
    EXPECT_GT(namePixels, 20) << top;
  }
  // The labels: "003" in white in the first band's label area.
  int labelPixels = 0;
  for (uint32_t y = band0; y < band0 + 16; ++y) {
    for (uint32_t x = 0; x < 32; ++x) labelPixels += at(x, y) == white;
  }
  EXPECT_GT(labelPixels, 20);
}

TEST_F(ScanProgram, CheckFilesHoldTheThreeSecondsBeforeEachCoincidence) {
  const auto result = run({"--check-files=checks", "one.wav"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto& reference = oneReference();
  // Fixes the count before the loop uses i as an index into checkSamples, which follows the order
  // of the coincidences just as the files list does.
  ASSERT_EQ(reference.coincidences.size(), 3u);
  const std::vector<fs::path> files{"checks/check003/one-0h00m04.208s.wav", "checks/check009/one-0h00m08.375s.wav",
                                    "checks/check003/one-0h00m12.125s.wav"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].string());
    const std::string bytes = readFile(scratch.path() / files[i]);
    ASSERT_EQ(bytes.size(), storage::wavFileLength);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    std::vector<int16_t> samples(storage::wavSampleCount);
    // The sound data starts after the 44 bytes of the WAV header.
    storage::decodeSamples(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + 44,
                                                    storage::wavDataSize),
                           samples);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), reference.checkSamples[i].begin()));
    const char* pattern = i == 1 ? "009" : "003";
    // The 25 bytes compared are the 22 of "Check-file to Pattern-" and the three digits of the
    // number. The middle file, at index 1, is pattern 9's.
    EXPECT_EQ(bytes.substr(storage::remarkAreaOffset, 25), std::string("Check-file to Pattern-") + pattern);
  }
}

}  // namespace
}  // namespace scan
