#include "platform/bios/bios_keyboard.h"

#include "platform/bios/bios_data_area.h"
#include "platform/bios/keyboard_layout.h"

namespace pc {
namespace {

constexpr uint8_t kLeftShiftCode = 0x2A, kRightShiftCode = 0x36,
                  kCtrlCode = 0x1D, kAltCode = 0x38, kCapsLockCode = 0x3A,
                  kNumLockCode = 0x45, kScrollLockCode = 0x46,
                  kInsertCode = 0x52;
// 40:18h bits of the lock keys while held down.
constexpr uint8_t kScrollHeld = 0x10, kNumHeld = 0x20, kCapsHeld = 0x40,
                  kInsertHeld = 0x80;

void SetBits(Memory& memory, uint32_t at, uint8_t bits, bool on) {
  uint8_t value = memory.Read8(at);
  memory.Write8(at, on ? (value | bits) : (value & ~bits));
}

}  // namespace

BiosKeyboard::BiosKeyboard(Machine& machine)
    : machine_(machine), memory_(machine.memory()) {}

void BiosKeyboard::Interrupt09(Registers&) {
  uint8_t code = machine_.In8(0x60);
  uint8_t control = machine_.In8(0x61);
  machine_.Out8(0x61, control | 0x80);
  machine_.Out8(0x61, control);
  HandleScanCode(code);
  machine_.Out8(0x20, 0x20);
}

void BiosKeyboard::HandleScanCode(uint8_t code) {
  if (code == 0xE0) {
    SetBits(memory_, bda::kKeyboardStatus3, bda::kLastWasE0, true);
    return;
  }
  bool extended = memory_.Read8(bda::kKeyboardStatus3) & bda::kLastWasE0;
  SetBits(memory_, bda::kKeyboardStatus3, bda::kLastWasE0, false);
  bool released = code & 0x80;
  uint8_t make = code & 0x7F;
  if (UpdateShiftState(make, released, extended) || released) return;
  uint16_t word = Translate(make, extended);
  if (word != 0) StoreKey(word);
}

// Returns true when the code belonged to a shift or lock key and is used
// up. Insert toggles its state and is stored as a key as well.
bool BiosKeyboard::UpdateShiftState(uint8_t make, bool released, bool extended) {
  bool down = !released;
  switch (make) {
    case kLeftShiftCode:
    case kRightShiftCode:
      // E0h 2Ah / E0h 36h are the keyboard's "fake shifts" around grey
      // keys; they do not change the shift state.
      if (!extended) {
        SetBits(memory_, bda::kShiftFlags,
                make == kLeftShiftCode ? bda::kLeftShift : bda::kRightShift, down);
      }
      return true;
    case kCtrlCode:
    case kAltCode: {
      bool ctrl = make == kCtrlCode;
      if (extended) {
        SetBits(memory_, bda::kKeyboardStatus3,
                ctrl ? bda::kRightCtrlDown : bda::kRightAltDown, down);
      } else {
        SetBits(memory_, bda::kShiftFlags2,
                ctrl ? bda::kLeftCtrlDown : bda::kLeftAltDown, down);
      }
      bool left = memory_.Read8(bda::kShiftFlags2) &
                  (ctrl ? bda::kLeftCtrlDown : bda::kLeftAltDown);
      bool right = memory_.Read8(bda::kKeyboardStatus3) &
                   (ctrl ? bda::kRightCtrlDown : bda::kRightAltDown);
      SetBits(memory_, bda::kShiftFlags, ctrl ? bda::kCtrl : bda::kAlt, left || right);
      return true;
    }
    case kCapsLockCode:
      ToggleLock(bda::kCapsLockOn, kCapsHeld, released);
      return true;
    case kNumLockCode:
      ToggleLock(bda::kNumLockOn, kNumHeld, released);
      return true;
    case kScrollLockCode:
      ToggleLock(bda::kScrollLockOn, kScrollHeld, released);
      return true;
    case kInsertCode:
      ToggleLock(bda::kInsertOn, kInsertHeld, released);
      return false;
    default:
      return false;
  }
}

// A lock key toggles on its first make code only, not on the repeats.
void BiosKeyboard::ToggleLock(uint8_t flag, uint8_t held_bit, bool released) {
  bool held = memory_.Read8(bda::kShiftFlags2) & held_bit;
  if (!released && !held) {
    memory_.Write8(bda::kShiftFlags, memory_.Read8(bda::kShiftFlags) ^ flag);
  }
  SetBits(memory_, bda::kShiftFlags2, held_bit, !released);
}

uint16_t BiosKeyboard::Translate(uint8_t make, bool extended) {
  const KeyWords& words = extended ? ExtendedLayoutWords(make) : LayoutWords(make);
  uint8_t flags = memory_.Read8(bda::kShiftFlags);
  if (flags & bda::kAlt) return words.alt;
  if (flags & bda::kCtrl) return words.ctrl;
  bool shifted = flags & (bda::kLeftShift | bda::kRightShift);
  if (!extended && IsLetterKey(make) && (flags & bda::kCapsLockOn)) shifted = !shifted;
  if (!extended && IsKeypadKey(make) && (flags & bda::kNumLockOn)) shifted = !shifted;
  return shifted ? words.shift : words.normal;
}

// The buffer is a ring of 16 words at 0040:001Eh; it holds 15 keys, a
// key arriving when it is full is lost.
void BiosKeyboard::StoreKey(uint16_t word) {
  uint16_t tail = memory_.Read16(bda::kKeyBufferTail);
  uint16_t next = uint16_t(tail + 2);
  if (next >= bda::kKeyBufferEnd) next = bda::kKeyBufferStart;
  if (next == memory_.Read16(bda::kKeyBufferHead)) return;
  memory_.Write16(bda::kBase + tail, word);
  memory_.Write16(bda::kKeyBufferTail, next);
}

bool BiosKeyboard::BufferEmpty() {
  return memory_.Read16(bda::kKeyBufferHead) == memory_.Read16(bda::kKeyBufferTail);
}

uint16_t BiosKeyboard::PeekKey() {
  return memory_.Read16(bda::kBase + memory_.Read16(bda::kKeyBufferHead));
}

uint16_t BiosKeyboard::TakeKey() {
  uint16_t head = memory_.Read16(bda::kKeyBufferHead);
  uint16_t word = PeekKey();
  uint16_t next = uint16_t(head + 2);
  if (next >= bda::kKeyBufferEnd) next = bda::kKeyBufferStart;
  memory_.Write16(bda::kKeyBufferHead, next);
  return word;
}

void BiosKeyboard::Interrupt16(Registers& regs) {
  switch (regs.ah()) {
    case 0x00:
    case 0x10:
      // Waits with interrupts enabled, so that the keyboard interrupt can
      // fill the buffer; the return restores the caller's flag.
      machine_.SetInterruptFlag(true);
      while (BufferEmpty()) machine_.Idle();
      regs.ax = TakeKey();
      break;
    case 0x01:
    case 0x11:
      regs.set_zero(BufferEmpty());
      if (!BufferEmpty()) regs.ax = PeekKey();
      break;
    case 0x02:
    case 0x12:
      regs.set_al(memory_.Read8(bda::kShiftFlags));
      if (regs.ah() == 0x12) regs.set_ah(memory_.Read8(bda::kShiftFlags2));
      break;
    default:
      break;
  }
}

}  // namespace pc
