// The program's own keyboard interrupt and the mouse driver calls.
#include "maze/keyboard.h"

#include "platform/runtime/runtime.h"

namespace maze {

volatile uint8_t KeyDown[128];
volatile uint8_t AnyKeyDown = 0;
bool MousePresent = false;

namespace {

constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint8_t kMouseInterrupt = 0x33;

constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint8_t kClockingMode = 0x01;
constexpr uint8_t kScreenOffBit = 0x20;
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint8_t kKeyboardAcknowledge = 0x80;
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;

constexpr uint8_t kKeyReleased = 0x80;  // bit 7 of a scan code byte
constexpr uint16_t kRightButton = 0x02;

pc::FarPtr SavedKeyboardVector;

void ClearKeys() {
  for (volatile uint8_t& key : KeyDown) key = 0;
  AnyKeyDown = 0;
}

// Any key ends a blanked screen.
void DisplayOn() {
  rt::OutPort(kSequencerIndex, kClockingMode);
  rt::OutPort(kSequencerData, uint8_t(rt::InPort(kSequencerData) & ~kScreenOffBit));
}

// Interrupt 9. The BIOS routine is never called, so no characters reach the
// BIOS buffer while this handler is in place. The E0h prefix of the grey
// keys writes 0 to entry 60h and nothing else, so those keys read as their
// keypad twins.
void KeyInterrupt(pc::Registers&) {
  DisplayOn();
  const uint8_t scan = rt::InPort(kKeyboardData);
  const uint8_t state = uint8_t(~scan & kKeyReleased);
  KeyDown[scan & 0x7F] = state;
  AnyKeyDown = state;
  const uint8_t control = rt::InPort(kSystemControl);
  rt::OutPort(kSystemControl, uint8_t(control | kKeyboardAcknowledge));
  rt::OutPort(kSystemControl, uint8_t(control & ~kKeyboardAcknowledge));
  rt::OutPort(kPicCommand, kEndOfInterrupt);
}

// A machine without a mouse driver may hold a null vector 33h: calling it
// would jump into the vector table, so that counts as an answer of zeros.
// A driver stub that only returns leaves the registers as they were set,
// and BX starts at 0, so the buttons read as up there too.
bool MouseDriverPresent() { return !rt::GetIntVec(kMouseInterrupt).IsNull(); }

pc::Registers MouseCall(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Registers regs;
  if (!MouseDriverPresent()) return regs;
  regs.ax = function;
  regs.cx = cx;
  regs.dx = dx;
  rt::Intr(kMouseInterrupt, regs);
  return regs;
}

}  // namespace

void KeyboardSetUp() {
  ClearKeys();
  SavedKeyboardVector = rt::GetIntVec(kKeyboardVector);
  // The handler lives in the program's memory: the vector must be put back
  // on every way out, a fatal error or a stop from outside included.
  rt::AddExitProc(KeyboardExitHook);
}

void InstallKeyboard() {
  ClearKeys();
  rt::SetIntVec(kKeyboardVector, rt::MakeHandler(KeyInterrupt));
}

void RestoreKeyboard() { rt::SetIntVec(kKeyboardVector, SavedKeyboardVector); }

void KeyboardExitHook() { RestoreKeyboard(); }

void WaitKeyPress(uint8_t scan) {
  while (KeyDown[scan] == 0) rt::Idle();
  while (KeyDown[scan] != 0) rt::Idle();
}

void WaitAnyKey() {
  while (AnyKeyDown == 0) rt::Idle();
}

bool MouseReset() {
  if (MouseCall(0x0000).ax == 0) return false;
  MouseCall(0x0001);
  return true;
}

void MouseHide() { MouseCall(0x0002); }

int16_t MouseX() { return int16_t(MouseCall(0x0003).cx); }

int16_t MouseY() { return int16_t(MouseCall(0x0003).dx); }

bool MouseRightButton() { return (MouseCall(0x0003).bx & kRightButton) != 0; }

void MouseSetPos(int16_t x, int16_t y) { MouseCall(0x0004, uint16_t(x), uint16_t(y)); }

void MouseSetRange(int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y) {
  MouseCall(0x0007, uint16_t(min_x), uint16_t(max_x));
  MouseCall(0x0008, uint16_t(min_y), uint16_t(max_y));
}

}  // namespace maze
