/*
 * Checks the sound inputs and outputs a run is given, from command-line options through
 * openAudioEndpoints down to the single sources and sinks. Inputs are pulled with read, which
 * fills the whole request and pads with zeros once there is nothing left; outputs are pushed with
 * write and closed with finish. Trouble while opening comes back as an error or as notices, while
 * trouble during playing or writing goes to the report callback, which the fixture collects in
 * reports. Files live in a scratch directory, and device openers are replaced by lambdas, so no
 * sound hardware is needed.
 */
#include "platform/host/audio_endpoints.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/audio_sources.hpp"
#include "platform/host/scratch_directory.hpp"
#include "platform/host/sound_file.hpp"

namespace platform {
namespace {

// Gives consecutive values from first upward, so a lost, repeated or shifted sample shows in a
// comparison. It starts at 1 by default, which keeps the samples apart from the zeros of silence.
std::vector<int16_t> ramp(size_t count, int first = 1) {
  std::vector<int16_t> samples(count);
  std::iota(samples.begin(), samples.end(), static_cast<int16_t>(first));
  return samples;
}

std::vector<int16_t> readFrom(AudioSource& source, size_t count) {
  // The buffer is filled with 12345 beforehand, so samples that read leaves unwritten are not
  // mistaken for silence.
  std::vector<int16_t> out(count, 12345);
  source.read(out.data(), count);
  return out;
}

TEST(SampleSource, PlaysOnceThenGivesSilence) {
  SampleSource source(ramp(5), false);
  EXPECT_EQ(readFrom(source, 3), (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(readFrom(source, 4), (std::vector<int16_t>{4, 5, 0, 0}));
  EXPECT_EQ(readFrom(source, 2), (std::vector<int16_t>{0, 0}));
}

TEST(SampleSource, LoopedStartsAgainInsideOneRead) {
  SampleSource source(ramp(3), true);
  EXPECT_EQ(readFrom(source, 2), (std::vector<int16_t>{1, 2}));
  // The source stands at its third sample, so eight more give 3, two full rounds of 1, 2, 3, and a
  // last 1.
  EXPECT_EQ(readFrom(source, 8), (std::vector<int16_t>{3, 1, 2, 3, 1, 2, 3, 1}));
}

TEST(SampleSource, EmptyIsSilenceLoopedOrNot) {
  for (const bool loop : {false, true}) {
    // With no samples, looping has nothing to return to; read must still finish and fill the
    // request with zeros.
    SampleSource source({}, loop);
    EXPECT_EQ(readFrom(source, 3), (std::vector<int16_t>{0, 0, 0}));
  }
  SilenceSource silence;
  EXPECT_EQ(readFrom(silence, 2), (std::vector<int16_t>{0, 0}));
}

class AudioEndpointsTest : public ::testing::Test {
 protected:
  HostOptions options(std::initializer_list<std::string> arguments) {
    // The first slot stands for the program name, as in a real argv. The pointers borrow from the
    // strings in arguments, which outlive the parse call.
    std::vector<const char*> argv = {"orvanne"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    const HostArguments parsed = parseHostArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return parsed.options;
  }
  HostReport collect() {
    // The callback stores a copy of each message in this fixture, so whatever holds the callback
    // must not call it after the test object is gone.
    return [this](std::string_view message) { reports.emplace_back(message); };
  }

  testing::ScratchDirectory directory;
  std::vector<std::string> reports;
};

TEST_F(AudioEndpointsTest, FileSourceStartsAtMachineTimeZero) {
  const std::string path = directory.file("in.wav");
  const std::vector<int16_t> samples = ramp(1000, -500);
  ASSERT_EQ(writeSoundFile(path, SoundFileType::wavPcm16, cardSampleRate, 1, samples), "");
  const AudioEndpoints endpoints =
      openAudioEndpoints(options({"--clock=virtual", "--cd=file:" + path + ",loop"}), {}, collect());
  ASSERT_TRUE(endpoints.ok) << endpoints.error;
  EXPECT_TRUE(endpoints.notices.empty());
  // Reading 1500 samples from a looped file of 1000 covers one full pass and the first 500 of the
  // next. The first sample heard must be the first in the file, with no silence ahead of it.
  const std::vector<int16_t> heard = readFrom(*endpoints.cd, 1500);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), heard.begin()));
  EXPECT_TRUE(std::equal(heard.begin() + 1000, heard.end(), samples.begin()));
  EXPECT_EQ(readFrom(*endpoints.lineIn, 4), (std::vector<int16_t>{0, 0, 0, 0}));
}

// A file longer than a piece, converted: the input plays what the whole file decodes to, sample for sample,
// then silence, or looped the same again (kept from the first pass, or decoded again); a damaged one plays the
// pieces (of 16 s) before the damage, says so once and is silent from there.
TEST_F(AudioEndpointsTest, FileSourcesPlayTheFileAsItDecodes) {
  const std::string path = directory.file("long.flac");
  // Forty seconds of interleaved stereo at 44100 Hz, which is 3528000 values and spans several 16
  // s pieces.
  std::vector<int16_t> frames(44100 * 2 * 40);
  // The factor shares no divisor with 20000, so the values run through all of -10000 to 9999
  // before repeating, and a misplaced piece is unlikely to go unnoticed.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  ASSERT_EQ(writeSoundFile(path, SoundFileType::flacPcm16, 44100, 2, frames), "");
  const DecodedSound whole = decodeSoundFile(path);
  ASSERT_TRUE(whole.ok) << whole.error;
  // Looped, repeated from memory or (a file too long to keep) decoded again.
  for (const auto& [loop, kept] : {std::pair{false, SoundFileSource::repeatedFromMemory},
                                   std::pair{true, SoundFileSource::repeatedFromMemory}, std::pair{true, size_t{0}}}) {
    std::string error;
    // A last argument of 0 leaves no room for keeping samples, which forces the second pass to be
    // decoded from the file again.
    const std::unique_ptr<SoundFileSource> source = SoundFileSource::open(path, loop, collect(), error, kept);
    ASSERT_TRUE(source) << error;
    std::vector<int16_t> expected = whole.samples;
    // The looped case expects the first 1000 samples once more after the end; the other inserts an
    // empty range here and gets 1000 zeros below instead.
    expected.insert(expected.end(), loop ? whole.samples.begin() : expected.end(),
                    loop ? whole.samples.begin() + 1000 : expected.end());
    if (!loop) expected.resize(whole.samples.size() + 1000, 0);
    std::vector<int16_t> heard;
    // Steps of 777 make reads straddle the joints between pieces and the loop point; the last step
    // is shortened to end exactly at the expected length.
    for (size_t got = 0; got < expected.size(); got += 777) {
      const std::vector<int16_t> part = readFrom(*source, std::min<size_t>(777, expected.size() - got));
      heard.insert(heard.end(), part.begin(), part.end());
    }
    EXPECT_EQ(heard, expected) << (loop ? "looped, keeping " + std::to_string(kept) : "once");
  }
  EXPECT_TRUE(reports.empty());

  const auto size = std::filesystem::file_size(path);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The junk covers the third quarter of the file and leaves its length as it was. Damage thus
    // begins near 20 s of the 40 s, which leaves the header and the first 16 s piece intact.
    file.seekp(static_cast<std::streamoff>(size / 2));
    const std::string junk(static_cast<size_t>(size / 4), '\x55');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  std::string error;
  const std::unique_ptr<SoundFileSource> damaged = SoundFileSource::open(path, true, collect(), error);
  ASSERT_TRUE(damaged) << error;
  // The source is opened looped, yet the zeros at the end show that it does not start again after
  // the damage.
  const std::vector<int16_t> heard = readFrom(*damaged, whole.samples.size() + 5000);
  EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 16 * cardSampleRate, whole.samples.begin()));
  EXPECT_TRUE(std::all_of(heard.end() - 5000, heard.end(), [](int16_t s) { return s == 0; }));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("cannot decode the sound file " + path), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("the input is silent from here on"), std::string::npos) << reports[0];
}

// A file that takes more than a second to open (here a pipe whose writer comes 1.5 s late; in use a slow disk
// or a network share) is announced once, and then plays as any other.
TEST_F(AudioEndpointsTest, AFileInputThatTakesLongToOpenSaysSo) {
  const std::string wav = directory.file("in.wav");
  const std::vector<int16_t> samples = ramp(1000, -500);
  ASSERT_EQ(writeSoundFile(wav, SoundFileType::wavPcm16, cardSampleRate, 1, samples), "");
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const std::string pipe = directory.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto previous = std::signal(SIGPIPE, SIG_IGN);  // should the reader give up, the writer must not die
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::ofstream(pipe, std::ios::binary) << bytes;
  });
  std::string error;
  // Opening a pipe for reading waits until a writer opens it, so this call cannot finish before
  // the thread has slept.
  const std::unique_ptr<SoundFileSource> source = SoundFileSource::open(pipe, false, collect(), error);
  // The join comes before any ASSERT that could return early, since destroying a running
  // std::thread ends the process. It also comes before the old SIGPIPE handling returns, so the
  // writer never runs under it.
  writer.join();
  std::signal(SIGPIPE, previous);
  ASSERT_TRUE(source) << error;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("opening the sound file " + pipe + " takes long"), std::string::npos) << reports[0];
  EXPECT_EQ(readFrom(*source, 1000), samples);
  EXPECT_EQ(readFrom(*source, 2), (std::vector<int16_t>{0, 0}));
}

TEST_F(AudioEndpointsTest, AnUnreadableFileStopsTheRunBeforeItStarts) {
  const std::string path = directory.file("absent.flac");
  // A file the user named is required: failing to open it is an error, unlike a missing device,
  // which only brings a notice and silence.
  const AudioEndpoints endpoints = openAudioEndpoints(options({"--mic=file:" + path}), {}, collect());
  EXPECT_FALSE(endpoints.ok);
  EXPECT_NE(endpoints.error.find(path), std::string::npos) << endpoints.error;

  const AudioEndpoints sink =
      openAudioEndpoints(options({"--clock=virtual", "--audio-out=file:" + directory.file("no/dir/out.wav")}), {},
                         collect());
  EXPECT_FALSE(sink.ok);
  EXPECT_NE(sink.error.find("no/dir/out.wav"), std::string::npos) << sink.error;
}

TEST_F(AudioEndpointsTest, MissingDevicesFallBackToSilenceWithOneNoticeEach) {
  const AudioEndpoints endpoints = openAudioEndpoints(options({"--cd=silence"}), {}, collect());
  ASSERT_TRUE(endpoints.ok) << endpoints.error;
  // CD is set to silence and needs no device. Line-In and Microphone both want the default capture
  // device and share one notice; the playback device accounts for the other.
  ASSERT_EQ(endpoints.notices.size(), 2u);
  EXPECT_EQ(endpoints.notices[0], "the default capture device cannot be opened (this host has no audio devices): "
                                  "silence on Line-In, Microphone");
  EXPECT_EQ(endpoints.notices[1],
            "the default playback device cannot be opened (this host has no audio devices): the output is not heard");
  EXPECT_EQ(readFrom(*endpoints.mic, 2), (std::vector<int16_t>{0, 0}));
  const int16_t some[2] = {1, 2};
  endpoints.output->write(some, 2);  // goes nowhere, and may be written to
}

// Yields a constant 7, which tells an input that is really connected from one that fell back to
// zeros.
class FixedSource final : public AudioSource {
 public:
  void read(int16_t* out, size_t count) override { std::fill_n(out, count, int16_t{7}); }
};

TEST_F(AudioEndpointsTest, DevicesComeFromTheHostsOpeners) {
  std::vector<std::string> asked;
  AudioDevices devices;
  // An opener reports failure with a null pointer and a text in reason, and that text reappears in
  // parentheses in the notice.
  devices.openCapture = [&](const std::string& name, std::string& reason) -> std::unique_ptr<AudioSource> {
    asked.push_back(name);
    if (name == "gone") {
      reason = "device \"gone\" not found";
      return nullptr;
    }
    return std::make_unique<FixedSource>();
  };
  const AudioEndpoints endpoints =
      openAudioEndpoints(options({"--cd=device:Front", "--mic=device:gone", "--audio-out=none"}), devices, collect());
  ASSERT_TRUE(endpoints.ok) << endpoints.error;
  // The empty name asks for the default device, here for Line-In, which has no option of its own.
  // The order of the list is part of the check.
  EXPECT_EQ(asked, (std::vector<std::string>{"", "Front", "gone"}));
  EXPECT_EQ(readFrom(*endpoints.lineIn, 1), (std::vector<int16_t>{7}));
  EXPECT_EQ(readFrom(*endpoints.cd, 1), (std::vector<int16_t>{7}));
  EXPECT_EQ(readFrom(*endpoints.mic, 1), (std::vector<int16_t>{0}));
  ASSERT_EQ(endpoints.notices.size(), 1u);
  EXPECT_EQ(endpoints.notices[0], "capture device \"gone\" cannot be opened (device \"gone\" not found): silence on "
                                  "Microphone; --list-devices shows the devices there are");
}

// The header as a WAV reader sees it: the two sizes.
std::array<uint32_t, 2> headerSizes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto at = [&](size_t i) {
    uint32_t v = 0;
    // The bytes are stored lowest first, so they are taken from the highest down: 24 00 00 00 in
    // hex gives 36. Using at makes a file too short for its header throw instead of reading past
    // the end.
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<uint8_t>(bytes.at(i + static_cast<size_t>(b)));
    return v;
  };
  // In a WAV file with a plain 44-byte header, offset 4 holds the RIFF chunk size and offset 40
  // the size of the sample data.
  return {at(4), at(40)};
}

TEST_F(AudioEndpointsTest, WavSinkIsReadableWhileItGrowsAndExactAtTheEnd) {
  const std::string path = directory.file("out.wav");
  std::string error;
  std::unique_ptr<WavFileSink> sink = WavFileSink::create(path, collect(), error);
  ASSERT_TRUE(sink) << error;

  std::vector<int16_t> written;
  // Two whole seconds and 500 samples more, so that the last part is short of a full second when
  // the file is first looked at.
  for (int i = 0; i < 2 * static_cast<int>(cardSampleRate) + 500; ++i) {
    written.push_back(static_cast<int16_t>(i * 7919));  // wraps over the whole 16-bit range
  }
  for (size_t at = 0; at < written.size(); at += 1000) {
    sink->write(written.data() + at, std::min<size_t>(1000, written.size() - at));
  }

  // As a killed run would leave it: every whole second is in the file and described by the header.
  const DecodedSound meanwhile = decodeSoundFile(path);
  ASSERT_TRUE(meanwhile.ok) << meanwhile.error;
  // The sink is still open here. The 500 samples after the second full second are not in the file
  // yet; finish has to bring them.
  EXPECT_EQ(meanwhile.samples, std::vector<int16_t>(written.begin(), written.begin() + 2 * cardSampleRate));

  sink->finish();
  const DecodedSound complete = decodeSoundFile(path);
  ASSERT_TRUE(complete.ok) << complete.error;
  EXPECT_EQ(complete.fileSampleRate, cardSampleRate);
  EXPECT_EQ(complete.fileChannels, 1u);
  EXPECT_EQ(complete.samples, written);
  const uint32_t dataBytes = static_cast<uint32_t>(written.size() * 2);
  // The RIFF size leaves out its own first 8 bytes, so it is the data plus 36 of the 44 header
  // bytes.
  EXPECT_EQ(headerSizes(path), (std::array<uint32_t, 2>{dataBytes + 36, dataBytes}));
  EXPECT_TRUE(reports.empty());

  sink->write(written.data(), 10);  // after the end: dropped
  // Destroying a finished sink must not add samples either, so the length is compared once more
  // afterwards.
  sink.reset();
  EXPECT_EQ(decodeSoundFile(path).samples.size(), written.size());
}

TEST_F(AudioEndpointsTest, WavSinkWithNothingWrittenIsAnEmptyWav) {
  const std::string path = directory.file("silent.wav");
  const AudioEndpoints endpoints =
      openAudioEndpoints(options({"--clock=virtual", "--audio-out=file:" + path}), {}, collect());
  ASSERT_TRUE(endpoints.ok) << endpoints.error;
  endpoints.output->finish();
  // With no samples the data size is 0 and the RIFF size is just the remaining 36 header bytes.
  EXPECT_EQ(headerSizes(path), (std::array<uint32_t, 2>{36, 0}));
  const DecodedSound sound = decodeSoundFile(path);
  ASSERT_TRUE(sound.ok) << sound.error;
  EXPECT_TRUE(sound.samples.empty());
}

TEST_F(AudioEndpointsTest, WavSinkThatCannotBeWrittenIsAnErrorAtTheStart) {
  std::string error;
  // Linux lets /dev/full be opened but fails writes to it for lack of space. Opening alone would
  // thus seem to work, and create has to notice that its first bytes did not get out.
  EXPECT_FALSE(WavFileSink::create("/dev/full", collect(), error));
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

// Lets files of this process grow only to `bytes`; a longer write fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // The signal is ignored before the limit is lowered, so no write can meet the new limit while
    // SIGXFSZ would still end the process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit changes. The hard limit stays, which lets an unprivileged process raise
    // the soft one again in the destructor.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(AudioEndpointsTest, WavSinkReportsAFailingWriteOnceAndKeepsWhatWasWritten) {
  const std::string path = directory.file("limited.wav");
  const std::vector<int16_t> second = ramp(cardSampleRate, -3000);
  {
    // Room for the header, one second at 2 bytes a sample, and 100 bytes, which is 50 samples
    // more. The limit is declared ahead of the sink, so it still holds when the sink is destroyed.
    const FileSizeLimit limit(wavHeaderBytes + cardSampleRate * 2 + 100);
    std::string error;
    std::unique_ptr<WavFileSink> sink = WavFileSink::create(path, collect(), error);
    ASSERT_TRUE(sink) << error;
    // The second write crosses the limit and is cut short; the third write and finish come after
    // the failure and must not report it again.
    for (int i = 0; i < 3; ++i) sink->write(second.data(), second.size());
    sink->finish();
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(path), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("the rest of the output is not written"), std::string::npos) << reports[0];

  // The first second and the 50 samples that fitted after it, described by the header.
  const DecodedSound sound = decodeSoundFile(path);
  ASSERT_TRUE(sound.ok) << sound.error;
  std::vector<int16_t> expected = second;
  // What fitted of the second write is the start of the same ramp, hence its first 50 samples
  // again.
  expected.insert(expected.end(), second.begin(), second.begin() + 50);
  EXPECT_EQ(sound.samples, expected);
}

}  // namespace
}  // namespace platform
