#include "platform/drivers/mouse.h"

#include <algorithm>
#include <utility>

namespace pc {

namespace {

constexpr uint16_t kEntryOffset = 0x0000;

}  // namespace

void Mouse::Axis::Reset(int max_value) {
  min = 0;
  max = max_value;
  position = (max_value + 1) / 2;
  leftover_mickeys = 0;
}

// The classic driver accepts the limits in either order.
void Mouse::Axis::SetRange(int a, int b) {
  min = std::min(a, b);
  max = std::max(a, b);
  Place(position);
}

void Mouse::Axis::Place(int value) { position = std::clamp(value, min, max); }

// Whole units move the pointer; the rest of the mickeys waits for the next
// motion so slow movements are not lost.
void Mouse::Axis::Move(int mickeys) {
  int total = leftover_mickeys + mickeys * 8;
  int units = total / mickeys_per_8;
  leftover_mickeys = total - units * mickeys_per_8;
  Place(position + units);
}

Mouse::Mouse(Machine& machine, bool present)
    : machine_(machine), present_(present) {
  y_.mickeys_per_8 = 16;
  x_.Reset(kDefaultMaxX);
  y_.Reset(kDefaultMaxY);
  FarPtr entry = MakeFarPtr(kDriverSegment, kEntryOffset);
  machine_.BindHostCode(entry, [this](Registers& regs) { Call(regs); });
  machine_.SetVector(0x33, entry);
}

Mouse::~Mouse() {
  uint32_t driver = uint32_t{kDriverSegment} << 4;
  machine_.UnbindHostCode(driver, driver + 0x100);
}

void Mouse::Move(int dx_mickeys, int dy_mickeys) {
  if (!present_) return;
  std::lock_guard lock(input_mutex_);
  pending_dx_ += dx_mickeys;
  pending_dy_ += dy_mickeys;
}

void Mouse::SetButtons(uint8_t buttons) {
  if (!present_) return;
  std::lock_guard lock(input_mutex_);
  pending_buttons_ = buttons & (kLeftButton | kRightButton);
}

void Mouse::TakeInput() {
  int dx, dy;
  {
    std::lock_guard lock(input_mutex_);
    dx = std::exchange(pending_dx_, 0);
    dy = std::exchange(pending_dy_, 0);
    buttons_ = pending_buttons_;
  }
  x_.Move(dx);
  y_.Move(dy);
}

void Mouse::Call(Registers& regs) {
  if (!present_) {
    // Without a mouse, a reset keeps AX = 0 ("no driver") and a query
    // reports no buttons; everything else changes nothing.
    if (regs.ax == 0x0003) regs.bx = regs.cx = regs.dx = 0;
    return;
  }
  TakeInput();
  switch (regs.ax) {
    case 0x0000:
      return Reset(regs);
    case 0x0001:
      cursor_level_ = std::min(cursor_level_ + 1, 0);
      break;
    case 0x0002:
      --cursor_level_;
      break;
    case 0x0003:
      regs.bx = buttons_;
      regs.cx = uint16_t(x_.position);
      regs.dx = uint16_t(y_.position);
      break;
    case 0x0004:
      x_.Place(int16_t(regs.cx));
      y_.Place(int16_t(regs.dx));
      break;
    case 0x0007:
      x_.SetRange(int16_t(regs.cx), int16_t(regs.dx));
      break;
    case 0x0008:
      y_.SetRange(int16_t(regs.cx), int16_t(regs.dx));
      break;
    default:
      break;  // functions this driver lacks change nothing
  }
}

void Mouse::Reset(Registers& regs) {
  x_.Reset(kDefaultMaxX);
  y_.Reset(kDefaultMaxY);
  cursor_level_ = -1;
  regs.ax = 0xFFFF;
  regs.bx = 2;  // two buttons
  reset_by_program_.store(true);
}

}  // namespace pc
