/*
 * Turns host mouse input into queued reports and applies them one at a time to the pointer state
 * the program sees. hostMotion and hostButton only queue; position and buttons change when
 * serviceNext takes the front report, which may then call the program's handler. reset and
 * setPosition act at once and tell the host through the move hook, not the handler. With no mouse
 * present nothing is queued and the position stays put.
 */
#include "platform/bios/mouse_driver.hpp"

#include <algorithm>

namespace platform {

namespace {

// The limit itself is out of range, so 640 becomes 639 for the width. Clamping happens in int
// before the narrowing, so 70000 also ends at 639 instead of wrapping.
int16_t clampTo(int value, int16_t limit) { return static_cast<int16_t>(std::clamp(value, 0, limit - 1)); }

}  // namespace

MouseDriver::MouseDriver(Machine& machine, bool present) : present_(present) {
  machine.addInterruptSource(this);
}

MouseResetResult MouseDriver::reset() {
  if (!present_) return {};
  x_ = width / 2;
  y_ = height / 2;
  showCounter_ = -1;
  eventMask_ = 0;
  handler_ = nullptr;
  reports_.clear();
  movedByProgram();
  return {presentStatus, buttonCount};
}

void MouseDriver::showPointer() {
  // Hides nest: after a reset (-1) one more hide gives -2, and two shows are needed to reach 0.
  // Stopping at 0 lets a single hide work however many shows came before it.
  if (present_ && showCounter_ < 0) showCounter_ = static_cast<int16_t>(showCounter_ + 1);
}

void MouseDriver::hidePointer() {
  if (present_) showCounter_ = static_cast<int16_t>(showCounter_ - 1);
}

void MouseDriver::setPosition(int16_t x, int16_t y) {
  if (!present_) return;
  x_ = clampTo(x, width);
  y_ = clampTo(y, height);
  movedByProgram();
}

void MouseDriver::setEventHandler(uint16_t mask, MouseEventHandler handler) {
  if (!present_) return;
  eventMask_ = mask;
  handler_ = std::move(handler);
}

void MouseDriver::hostMotion(int x, int y) {
  if (!present_) return;
  queue({mouse_event::moved, clampTo(x, width), clampTo(y, height)});
}

void MouseDriver::hostButton(bool pressed, MouseButton button) {
  if (!present_) return;
  const bool left = button == MouseButton::left;
  const uint16_t condition = left ? (pressed ? mouse_event::leftPressed : mouse_event::leftReleased)
                                  : (pressed ? mouse_event::rightPressed : mouse_event::rightReleased);
  // The zeros are placeholders: serviceNext reads coordinates from moves alone and gives the
  // handler the driver's own position.
  queue({condition, 0, 0});
}

void MouseDriver::queue(const Report& report) {
  // Only a move directly behind another move is merged, so a press or release keeps its place
  // between the positions around it.
  if (reports_.size() >= queueLimit && report.condition == mouse_event::moved &&
      reports_.back().condition == mouse_event::moved) {
    reports_.back() = report;
    return;
  }
  if (reports_.size() >= queueLimit) {
    // A button change is never merged away: the oldest waiting move gives way for it.
    const auto oldestMove = std::find_if(reports_.begin(), reports_.end(),
                                         [](const Report& waiting) { return waiting.condition == mouse_event::moved; });
    // With nothing but button changes waiting there is no move to give up, and the new report is
    // dropped.
    if (oldestMove == reports_.end()) return;
    reports_.erase(oldestMove);
  }
  reports_.push_back(report);
}

PointerState MouseDriver::pointer() const {
  return PointerState{x_, y_, present_ && showCounter_ == 0, leftDown_, rightDown_};
}

void MouseDriver::movedByProgram() {
  if (programMoveHook_) programMoveHook_(x_, y_);
}

bool MouseDriver::serviceNext(Machine&) {
  if (reports_.empty()) return false;
  // Copied and taken off the queue before the handler runs, because the handler may call reset,
  // which clears the queue.
  const Report report = reports_.front();
  reports_.pop_front();

  bool changed = true;
  switch (report.condition) {
    case mouse_event::moved:
      // A move to where the pointer already is, or a press of a button already down, is used up
      // without calling the handler.
      changed = report.x != x_ || report.y != y_;
      x_ = report.x;
      y_ = report.y;
      break;
    case mouse_event::leftPressed:
      changed = !leftDown_;
      leftDown_ = true;
      break;
    case mouse_event::leftReleased:
      changed = leftDown_;
      leftDown_ = false;
      break;
    case mouse_event::rightPressed:
      changed = !rightDown_;
      rightDown_ = true;
      break;
    case mouse_event::rightReleased:
      changed = rightDown_;
      rightDown_ = false;
      break;
    default:
      break;
  }
  // The state above is updated whatever the mask says. With mask 0x03 a left release (0x04) gives
  // 0 here, so the button goes up but the handler is not called.
  const uint16_t conditions = static_cast<uint16_t>(report.condition & eventMask_);
  if (changed && conditions != 0 && handler_) {
    // A copy runs, so a handler that installs another one (or detaches itself) does not pull the ground
    // from under its own feet.
    const MouseEventHandler handler = handler_;
    handler(conditions, x_, y_);
  }
  return true;
}

}  // namespace platform
