/*
 * Turns a key script into callbacks on the machine's clock that push keys, move the pointer, work
 * the button or ask for the close. The callbacks and the returned ScriptProgress share one
 * counter: it goes up while an event is scheduled and down when the event's last callback has run.
 * Text is a chain in which typeNext schedules its own next step. The callbacks keep a reference to
 * the PC, so the PC must outlive them.
 */
#include "platform/host/runner/script_player.hpp"

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/keyboard_buffer.hpp"
#include "platform/pc/pc.hpp"

namespace platform {

namespace {

// The ring's 16 words hold one key fewer than their number: head == tail means empty.
constexpr uint16_t keyboardCapacity = (bios_data::keyboardRingEnd - bios_data::keyboardRing) / 2 - 1;

// The characters of one `text` event still to be typed.
struct Typing {
  Pc& pc;
  std::vector<PcKey> keys;
  std::shared_ptr<size_t> eventsLeft;
  size_t next = 0;
};

void typeNext(const std::shared_ptr<Typing>& typing) {
  Pc& pc = typing->pc;
  // With the buffer full, next stays put and the same character is tried again one interval later.
  // With room, three characters starting at 100 ms go in at 100, 120 and 140 ms.
  if (keysWaiting(pc.machine().memory()) < keyboardCapacity) {
    const PcKey key = typing->keys[typing->next++];
    pc.bios().pushKey(key.scanCode, key.character);
  }
  if (typing->next < typing->keys.size()) {
    pc.machine().clock().scheduleAfter(typingInterval, [typing] { typeNext(typing); });
  } else {
    --*typing->eventsLeft;
  }
}

}  // namespace

ScriptProgress scheduleKeyScript(Pc& pc, const KeyScript& script) {
  Clock& clock = pc.machine().clock();
  ScriptProgress progress;
  const std::shared_ptr<size_t> left = progress.eventsLeft_;
  for (const ScriptEvent& event : script.events) {
    // An empty text has no key for typeNext to take, so it is neither counted nor scheduled.
    if (event.kind == ScriptEventKind::text && event.keys.empty()) continue;
    ++*left;
    switch (event.kind) {
      case ScriptEventKind::key: {
        const PcKey key = event.keys.front();
        clock.scheduleAt(event.time, [&pc, key, left] {
          pc.bios().pushKey(key.scanCode, key.character);
          --*left;
        });
        break;
      }
      case ScriptEventKind::text: {
        // The keys are copied and the chain shares ownership, so typing does not depend on the
        // script staying alive.
        auto typing = std::make_shared<Typing>(Typing{pc, event.keys, left, 0});
        clock.scheduleAt(event.time, [typing] { typeNext(typing); });
        break;
      }
      case ScriptEventKind::click: {
        const int x = event.x, y = event.y;
        clock.scheduleAt(event.time, [&pc, x, y] {
          pc.mouse().hostMotion(x, y);
          pc.mouse().hostButton(true);
        });
        clock.scheduleAt(event.time + clickHold, [&pc, left] {
          pc.mouse().hostButton(false);
          --*left;
        });
        break;
      }
      case ScriptEventKind::move: {
        const int x = event.x, y = event.y;
        clock.scheduleAt(event.time, [&pc, x, y, left] {
          pc.mouse().hostMotion(x, y);
          --*left;
        });
        break;
      }
      case ScriptEventKind::quit:
        clock.scheduleAt(event.time, [&pc, left] {
          pc.machine().requestClose();
          --*left;
        });
        break;
    }
  }
  return progress;
}

}  // namespace platform
