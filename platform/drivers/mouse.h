// The mouse driver behind interrupt 33h (the classic function set programs
// poll: reset, show, hide, position and buttons, set position, ranges).
//
// The host feeds motion in mickeys and the button state from any thread;
// the driver takes that input into the machine when a program calls it (a
// software interrupt is a delivery point), so the program sees it change only
// between its own calls. Motion uses the classic ratios: 8 mickeys move the
// pointer 8 units horizontally, 16 mickeys move it 8 units vertically.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/machine/machine.h"

namespace pc {

class Mouse {
 public:
  static constexpr uint16_t kDriverSegment = 0x0110;
  static constexpr uint8_t kLeftButton = 0x01;
  static constexpr uint8_t kRightButton = 0x02;
  // Pointer range after a reset: the 640x200 virtual screen of the
  // 320x200 modes.
  static constexpr int kDefaultMaxX = 639;
  static constexpr int kDefaultMaxY = 199;

  Mouse(Machine& machine, bool present);
  ~Mouse();
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  // Host input, safe from any thread.
  void Move(int dx_mickeys, int dy_mickeys);
  void SetButtons(uint8_t buttons);

  // Whether a program has reset the driver (function 0) since the last
  // ForgetReset: the window front end captures the host pointer meanwhile.
  bool ProgramHasReset() const { return reset_by_program_.load(); }
  void ForgetReset() { reset_by_program_.store(false); }

  bool present() const { return present_; }
  // The driver keeps the show/hide count but draws no pointer itself.
  bool CursorShown() const { return cursor_level_ >= 0; }

 private:
  struct Axis {
    int position = 0, min = 0, max = 0;
    int mickeys_per_8 = 8;
    int leftover_mickeys = 0;

    void Reset(int max_value);
    void SetRange(int a, int b);
    void Place(int value);
    void Move(int mickeys);
  };

  void Call(Registers& regs);
  void Reset(Registers& regs);
  void TakeInput();

  Machine& machine_;
  const bool present_;
  Axis x_, y_;
  uint8_t buttons_ = 0;
  int cursor_level_ = -1;  // shown when 0, as the classic driver counts

  std::mutex input_mutex_;
  int pending_dx_ = 0, pending_dy_ = 0;
  uint8_t pending_buttons_ = 0;
  std::atomic<bool> reset_by_program_{false};
};

}  // namespace pc
