#include "platform/host/runner/host_runner.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bios/keyboard_buffer.hpp"
#include "platform/host/audio_endpoints.hpp"
#include "platform/host/cp866.hpp"
#include "platform/host/host_options.hpp"
#include "platform/host/key_script.hpp"
#include "platform/host/runner/close_signals.hpp"
#include "platform/host/runner/headless_host.hpp"
#include "platform/host/runner/raw_terminal.hpp"
#include "platform/host/runner/screen_text.hpp"
#include "platform/host/runner/script_player.hpp"
#include "platform/host/runner/windowed_host.hpp"
#include "platform/pc/pc.hpp"
#include "version/version.hpp"

namespace platform {

namespace {

constexpr int badStartStatus = 2;

void say(std::string_view message) {
  std::fprintf(stderr, "orvanne: %.*s\n", static_cast<int>(message.size()), message.data());
}

// Machine time as the user typed it: whole seconds, or with the fraction's trailing zeros left off.
std::string secondsText(Nanoseconds time) {
  std::string text = std::to_string(time / nanosecondsPerSecond);
  if (const Nanoseconds fraction = time % nanosecondsPerSecond; fraction != 0) {
    std::string digits = std::to_string(fraction + nanosecondsPerSecond).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text;
}

PcOptions pcOptionsFor(const HostOptions& options, const AudioEndpoints& endpoints) {
  PcOptions pc;
  pc.clock = options.clock;
  pc.card.present = options.cardPresent;
  pc.card.basePort = options.cardBase;
  pc.card.dspMajor = options.cardDspMajor;
  pc.card.dspMinor = options.cardDspMinor;
  pc.card.interruptSetup = options.cardIrqSetup;
  pc.card.dmaSetup = options.cardDmaSetup;
  pc.card.lineIn = endpoints.lineIn.get();
  pc.card.cd = endpoints.cd.get();
  pc.card.microphone = endpoints.mic.get();
  pc.card.output = endpoints.output.get();
  pc.virtualDmaServices = options.vds;
  pc.mouse = options.mouse;
  pc.mmx = options.mmx == MmxMode::automatic;
  if (const std::optional<StartTime>& start = options.startTime) {
    pc.startTime = LocalDateTime{start->year, start->month, start->day, start->hour, start->minute, start->second};
  }
  // DOS's current directory is where the user started the program.
  pc.dosRoot = ".";
  pc.diskQuota = options.diskQuota;
  return pc;
}

// A PC without the card has nothing to plug its inputs and output into: no device is opened for them (a
// microphone would be taken for nothing, and its unread samples reported as lost). Files are still read and
// written, so that a wrong path is the same error with or without the card.
HostOptions audioOptionsFor(HostOptions options) {
  if (options.cardPresent) return options;
  for (AudioSourceChoice* choice : {&options.lineIn, &options.cd, &options.mic}) {
    if (choice->kind == AudioSourceKind::systemDefault || choice->kind == AudioSourceKind::device) {
      *choice = AudioSourceChoice{AudioSourceKind::silence, {}, false};
    }
  }
  if (options.audioOut.kind == AudioSinkKind::systemDefault) options.audioOut = AudioSinkChoice{AudioSinkKind::none, {}};
  return options;
}

// The link the machine sees: the run's own duties at every poll point, then the backend's input.
class RunLink final : public HostLink {
 public:
  // `closeScheduled`: --max-run will make the close request, so every wait has an end.
  RunLink(Pc& pc, HostLink& backend, ScriptProgress script, bool closeScheduled)
      : pc_(pc), backend_(backend), script_(std::move(script)), closeScheduled_(closeScheduled) {}

  bool pollInput(Machine& machine) override {
    bool happened = false;
    if (takeCloseSignal()) {
      machine.requestClose();
      happened = true;
    }
    // The card's stream follows machine time even while the program leaves the card alone, so a capture
    // device's samples are taken as they come and a playback device is fed as it plays.
    pc_.card().catchUp();
    return backend_.pollInput(machine) || happened;
  }

  void waitForInput(Machine& machine, Nanoseconds deadline) override { backend_.waitForInput(machine, deadline); }

  // An unattended run whose program waits for a key that nothing can give any more would wait for ever: no
  // window, no terminal, the key script over (or none), no close to come, and nothing typed or clicked that
  // the program has not taken yet. It ends as a close request ends it.
  void inputWanted(Machine& machine) override {
    if (machine.closeRequested() || closeScheduled_ || !script_.finished() || backend_.inputCanCome()) return;
    if (keysWaiting(machine.memory()) != 0 || pc_.mouse().reportsWaiting() != 0) return;
    say("the program waits for a key, and none can come (no window, no terminal on standard input, no key "
        "script events left): closing");
    machine.requestClose();
  }

  bool inputCanCome() const override { return backend_.inputCanCome(); }

  // Without a window the user would never see the message: it goes to standard error as it appears.
  void messageShown(std::string_view text) override {
    if (backend_.showsScreen()) return;
    std::string line = cp866ToUtf8(text);
    line.erase(line.find_last_not_of(' ') + 1);
    line.erase(0, line.find_first_not_of(' '));
    if (!line.empty()) say(line);
  }

  bool showsScreen() const override { return backend_.showsScreen(); }

 private:
  Pc& pc_;
  HostLink& backend_;
  ScriptProgress script_;
  bool closeScheduled_;
};

// Everything a running program stands on; it lives until the process exits.
struct Run {
  WindowedAudio audio;
  AudioEndpoints endpoints;
  std::unique_ptr<Pc> pc;
  std::unique_ptr<HostLink> backend;
  std::unique_ptr<RunLink> link;
  bool ending = false;
};

// What the user should know about the run once it is over: the losses, and the program's own figures. A run
// whose program states no figures (none given, or none that mean anything in this run) says nothing when all
// went well; one that does gets the capture losses stated beside them, 0 included, so that a long run's two
// loss figures can always be read together.
void reportEnd(Run& run) {
  struct Input {
    const char* name;
    const AudioSource* source;
  };
  const Input inputs[] = {{"Line-In", run.endpoints.lineIn.get()},
                          {"CD", run.endpoints.cd.get()},
                          {"Microphone", run.endpoints.mic.get()}};
  uint64_t droppedInAll = 0;
  for (const Input& input : inputs) {
    const uint64_t dropped = input.source != nullptr ? input.source->droppedSamples() : 0;
    if (dropped != 0) {
      say(std::string(input.name) + ": " + std::to_string(dropped) +
          " capture samples were lost (the audio device could not deliver them in time)");
    }
    droppedInAll += dropped;
  }
  if (const uint32_t keys = run.pc->bios().keysDropped(); keys != 0) {
    say(std::to_string(keys) + (keys == 1 ? " key was" : " keys were") + " dropped: the keyboard buffer was full");
  }
  std::vector<std::string> figures;
  for (const EndOfRunCounter& counter : run.pc->endOfRunCounters()) {
    if (const std::optional<uint64_t> value = counter.read()) figures.push_back(counter.name + ": " + std::to_string(*value));
  }
  if (figures.empty()) return;
  if (droppedInAll == 0) say("capture samples lost: 0");
  for (const std::string& figure : figures) say(figure);
}

// The program's end (DOS function 4Ch). Machine::terminate exits with the code once this returns.
void endRun(Run& run) {
  // Once only: a second end from inside these steps would only exit.
  if (run.ending) return;
  run.ending = true;
  run.pc->card().catchUp();
  run.endpoints.output->finish();
  restoreTerminal();
  const std::string screen = textScreenForTerminal(run.pc->machine().memory());
  std::fwrite(screen.data(), 1, screen.size(), stdout);
  std::fflush(stdout);
  reportEnd(run);
  std::fflush(stderr);
}

}  // namespace

int runHost(int argc, char** argv, ProgramEntry entry) {
  // First of all: a signal during start-up (the audio system, the window) is a close request, which the
  // program's first poll point delivers, and never kills the process.
  installCloseSignals();
  const HostArguments arguments = parseHostArguments(argc, argv);
  if (!arguments.ok) {
    say(arguments.error);
    return badStartStatus;
  }
  for (const std::string& notice : arguments.notices) say(notice);
  const HostOptions& options = arguments.options;
  if (options.help) {
    std::fputs(hostOptionsHelp().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("orvanne %s\n", version::description);
    return 0;
  }
  if (options.listDevices) {
    std::string listing, reason;
    if (!listAudioDevices(listing, reason)) {
      say("--list-devices: " + reason);
      return badStartStatus;
    }
    std::fputs(listing.c_str(), stdout);
    return 0;
  }

  KeyScript script;
  if (options.keysPath) {
    KeyScriptResult loaded = loadKeyScript(*options.keysPath);
    if (!loaded.ok) {
      // One "FILE:LINE: what" line per bad line, each with the program's name before it.
      std::string_view lines = loaded.error;
      while (!lines.empty()) {
        const size_t end = std::min(lines.find('\n'), lines.size());
        say(lines.substr(0, end));
        lines.remove_prefix(std::min(end + 1, lines.size()));
      }
      return badStartStatus;
    }
    script = std::move(loaded.script);
  }

  auto owned = std::make_unique<Run>();
  Run& run = *owned;
  const HostOptions audioOptions = audioOptionsFor(options);
  run.audio = startWindowedAudio(audioOptions);
  run.endpoints =
      openAudioEndpoints(audioOptions, run.audio.devices, [](std::string_view message) { say(message); });
  if (!run.endpoints.ok) {
    say(run.endpoints.error);
    return badStartStatus;
  }
  for (const std::string& notice : run.endpoints.notices) say(notice);

  run.pc = std::make_unique<Pc>(pcOptionsFor(options, run.endpoints));
  Pc& pc = *run.pc;
  Machine& machine = pc.machine();

  if (!options.headless) {
    std::string notice;
    run.backend = openWindowedHost(pc, options, run.audio, notice);
    if (!run.backend) say(notice);
  }
  if (!run.backend) {
    const int terminal = enterRawTerminal(STDIN_FILENO) ? STDIN_FILENO : -1;
    run.backend = std::make_unique<HeadlessHost>(pc, terminal);
  }
  // Again after the backend, so that the run's handlers are the ones in place whatever its libraries set up.
  installCloseSignals();
  run.link = std::make_unique<RunLink>(pc, *run.backend, scheduleKeyScript(pc, script), options.maxRun.has_value());
  machine.setHostLink(run.link.get());
  machine.setTerminateHandler([&run](uint8_t) { endRun(run); });
  // The process ends from inside the program, with the run still standing; it is never freed.
  static_cast<void>(owned.release());

  if (options.maxRun) {
    const Nanoseconds limit = *options.maxRun;
    machine.clock().scheduleAt(limit, [&machine, limit] {
      say("--max-run reached after " + secondsText(limit) + " s, closing");
      machine.requestClose();
    });
  }

  machine.clock().startHostTime();
  entry(pc, arguments.commandTail);
  machine.terminate(0);
}

}  // namespace platform
