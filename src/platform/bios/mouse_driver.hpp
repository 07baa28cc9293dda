#pragma once
// The mouse driver (INT 33h) as the program uses it: reset, show and hide with the driver's counter, set
// position, and the event handler with its event mask. The host reports the pointer in the 640x480 pixels
// of the graphics screen; its reports queue up as the mouse's interrupts would and reach the driver, and
// through it the program's handler, only at poll points with interrupts enabled, one report per interrupt.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/machine/machine.hpp"

namespace platform {

// The condition bits of the event mask and of the mask handed to the handler.
namespace mouse_event {
constexpr uint16_t moved = 0x01;
constexpr uint16_t leftPressed = 0x02;
constexpr uint16_t leftReleased = 0x04;
constexpr uint16_t rightPressed = 0x08;
constexpr uint16_t rightReleased = 0x10;
}  // namespace mouse_event

// The handler the program installs (function 0Ch): the conditions that occurred (those of its mask), and
// the pointer's position then.
using MouseEventHandler = std::function<void(uint16_t mask, int16_t x, int16_t y)>;

enum class MouseButton : uint8_t { left, right };

// Function 0: AX 0xFFFF and BX the number of buttons when a mouse is there, AX 0 when not.
struct MouseResetResult {
  uint16_t status = 0;
  uint16_t buttons = 0;
};

// What the renderer draws and the SDL host mirrors.
struct PointerState {
  int16_t x = 0;
  int16_t y = 0;
  bool visible = false;
  bool leftDown = false;
  bool rightDown = false;
};

class MouseDriver : public InterruptSource {
 public:
  static constexpr int16_t width = 640;
  static constexpr int16_t height = 480;
  static constexpr uint16_t presentStatus = 0xFFFF;
  static constexpr uint16_t buttonCount = 2;
  // Host reports beyond this many waiting are merged (consecutive moves into the latest), as a mouse that
  // accumulates its motion while nobody reads it.
  static constexpr size_t queueLimit = 256;

  // A present driver starts as after a reset. It adds itself to the machine's interrupt sources, so it lives
  // as long as the machine runs.
  MouseDriver(Machine& machine, bool present);
  MouseDriver(const MouseDriver&) = delete;
  MouseDriver& operator=(const MouseDriver&) = delete;

  bool present() const { return present_; }

  // Function 0: pointer hidden (counter -1) in the middle of the screen, handler detached, reports dropped.
  MouseResetResult reset();
  // Functions 1 and 2: show counts up to 0 and no further, hide counts down; visible at 0.
  void showPointer();
  void hidePointer();
  int16_t showCounter() const { return showCounter_; }
  // Function 4: moves the pointer (clamped to the screen) without calling the handler.
  void setPosition(int16_t x, int16_t y);
  // Function 0Ch: the handler and the conditions it is called for; mask 0 detaches it.
  void setEventHandler(uint16_t mask, MouseEventHandler handler);

  // The host side. Positions outside the screen are clamped.
  void hostMotion(int x, int y);
  void hostButton(bool pressed, MouseButton button = MouseButton::left);
  size_t reportsWaiting() const { return reports_.size(); }

  PointerState pointer() const;
  // Called when the program moves the pointer (functions 0 and 4), so a windowed host can move its own.
  void setProgramMoveHook(std::function<void(int16_t x, int16_t y)> hook) { programMoveHook_ = std::move(hook); }

  // One queued report: updates the driver's position or buttons and calls the handler when the report's
  // condition is in its mask.
  bool serviceNext(Machine& machine) override;

 private:
  struct Report {
    uint16_t condition = 0;  // one of mouse_event
    int16_t x = 0;           // for moves
    int16_t y = 0;
  };
  void queue(const Report& report);
  void movedByProgram();

  bool present_;
  int16_t x_ = width / 2;
  int16_t y_ = height / 2;
  int16_t showCounter_ = -1;
  bool leftDown_ = false;
  bool rightDown_ = false;
  uint16_t eventMask_ = 0;
  MouseEventHandler handler_;
  std::deque<Report> reports_;
  std::function<void(int16_t, int16_t)> programMoveHook_;
};

}  // namespace platform
