// The BIOS keyboard routines: the interrupt 09h handler that turns scan
// codes into keyboard-buffer words (US layout, shift states at 0040:0017h)
// and the interrupt 16h services that read them.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pc {

class BiosKeyboard {
 public:
  explicit BiosKeyboard(Machine& machine);

  // Interrupt 09h: reads port 60h, acknowledges through port 61h, updates
  // the shift states or stores the key, sends the end of interrupt.
  void Interrupt09(Registers& regs);
  // Interrupt 16h: 00h/10h wait for a key and take it; 01h/11h look at the
  // next key (zero flag set when there is none); 02h/12h shift flags.
  void Interrupt16(Registers& regs);

  // Handles one scan code byte as interrupt 09h does.
  void HandleScanCode(uint8_t code);

 private:
  bool UpdateShiftState(uint8_t make, bool released, bool extended);
  void ToggleLock(uint8_t flag, uint8_t held_bit, bool released);
  uint16_t Translate(uint8_t make, bool extended);
  void StoreKey(uint16_t word);
  bool BufferEmpty();
  uint16_t PeekKey();
  uint16_t TakeKey();

  Machine& machine_;
  Memory& memory_;
};

}  // namespace pc
