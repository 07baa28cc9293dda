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
  size_t next = 0;
};

void typeNext(const std::shared_ptr<Typing>& typing) {
  Pc& pc = typing->pc;
  if (keysWaiting(pc.machine().memory()) < keyboardCapacity) {
    const PcKey key = typing->keys[typing->next++];
    pc.bios().pushKey(key.scanCode, key.character);
  }
  if (typing->next < typing->keys.size()) {
    pc.machine().clock().scheduleAfter(typingInterval, [typing] { typeNext(typing); });
  }
}

}  // namespace

void scheduleKeyScript(Pc& pc, const KeyScript& script) {
  Clock& clock = pc.machine().clock();
  for (const ScriptEvent& event : script.events) {
    switch (event.kind) {
      case ScriptEventKind::key: {
        const PcKey key = event.keys.front();
        clock.scheduleAt(event.time, [&pc, key] { pc.bios().pushKey(key.scanCode, key.character); });
        break;
      }
      case ScriptEventKind::text: {
        if (event.keys.empty()) break;
        auto typing = std::make_shared<Typing>(Typing{pc, event.keys, 0});
        clock.scheduleAt(event.time, [typing] { typeNext(typing); });
        break;
      }
      case ScriptEventKind::click: {
        const int x = event.x, y = event.y;
        clock.scheduleAt(event.time, [&pc, x, y] {
          pc.mouse().hostMotion(x, y);
          pc.mouse().hostButton(true);
        });
        clock.scheduleAt(event.time + clickHold, [&pc] { pc.mouse().hostButton(false); });
        break;
      }
      case ScriptEventKind::move: {
        const int x = event.x, y = event.y;
        clock.scheduleAt(event.time, [&pc, x, y] { pc.mouse().hostMotion(x, y); });
        break;
      }
      case ScriptEventKind::quit:
        clock.scheduleAt(event.time, [&pc] { pc.machine().requestClose(); });
        break;
    }
  }
}

}  // namespace platform
