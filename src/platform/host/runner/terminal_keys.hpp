#pragma once
// Keys typed on the terminal, as a PC keyboard BIOS would put them in its buffer. In raw mode a terminal
// sends bytes: letters, digits and signs as themselves, Enter as CR, Backspace as DEL or BS, Ctrl with a
// letter as its control code, other characters in UTF-8, and the cursor, editing and function keys as escape
// sequences, which differ between terminals:
//
//   arrows       ESC [ A..D, ESC O A..D               Home, End   ESC [ H / F, ESC O H / F, ESC [ 1 ~ / 4 ~,
//   PgUp, PgDn   ESC [ 5 ~, ESC [ 6 ~                             ESC [ 7 ~ / 8 ~
//   Insert, Del  ESC [ 2 ~, ESC [ 3 ~                 F1..F4      ESC O P..S, ESC [ 11 ~..14 ~, ESC [ [ A..D
//   F5..F10      ESC [ 15 ~, 17 ~..21 ~, ESC [ [ E    Shift+Tab   ESC [ Z
//
// Modifier parameters (ESC [ 1 ; 5 A for Ctrl+Up) are passed over: the key comes without them. Sequences
// the table does not know are dropped whole. The Esc key alone sends a lone ESC, which only time tells apart
// from the start of a sequence: an ESC that nothing follows within escapeWait is the Esc key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/pc_keys.hpp"
#include "platform/machine/machine_time.hpp"

namespace platform {

class TerminalKeyDecoder {
 public:
  // A terminal sends a whole sequence in one write; a person needs far longer between two keys.
  static constexpr Nanoseconds escapeWait = 50 * 1'000'000;

  // Bytes as they were read at host time `now`; complete keys become available from take().
  void feed(std::string_view bytes, Nanoseconds now);
  // Settles a lone ESC (or a sequence cut short) that has waited escapeWait by `now`.
  void settle(Nanoseconds now);
  // When settle() should next be called: nothing when no bytes wait.
  std::optional<Nanoseconds> settleDeadline() const;
  // The keys decoded so far, oldest first; they are handed over once.
  std::vector<PcKey> take();

 private:
  enum class Step : uint8_t { decoded, needMore };
  // Decodes from the front of pending_; `force` takes an incomplete start as far as it goes.
  Step decodeOne(bool force);
  Step decodeEscape(bool force);
  void decodeText(char32_t character);

  std::string pending_;
  Nanoseconds pendingSince_ = 0;
  std::vector<PcKey> keys_;
};

}  // namespace platform
