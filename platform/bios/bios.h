// The system BIOS of the emulated PC and the devices behind it: the
// interval timer (system tick, speaker), the keyboard and its controller,
// the BIOS data area and the BIOS interrupts 08h (tick), 09h (keyboard),
// 11h (equipment), 12h (memory size), 15h (event wait, wait, configuration),
// 16h (keyboard services), 1Ah (tick count) and the default 1Ch (user tick
// hook). The constructor attaches everything to the machine and points the
// vectors at the BIOS routines, which live at F000:2000h-2FFFh.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/bios/bios_keyboard.h"
#include "platform/bios/keyboard_controller.h"
#include "platform/bios/pit.h"
#include "platform/machine/machine.h"

namespace pc {

class Bios {
 public:
  explicit Bios(Machine& machine);
  ~Bios();
  Bios(const Bios&) = delete;
  Bios& operator=(const Bios&) = delete;

  // Host keys enter here (from any thread).
  KeyboardInput& keyboard() { return keyboard_controller_; }
  void SetSpeakerSink(SpeakerSink* sink) { pit_.SetSpeakerSink(sink); }

  // The tick count at 0040:006Ch, e.g. to start the day at a given time.
  void SetTickCount(uint32_t ticks);
  uint32_t TickCount();
  // Conventional memory reported by interrupt 12h, in KiB.
  void SetMemorySize(uint16_t kib);

  Pit& pit() { return pit_; }

 private:
  class IntervalTimer;

  void InitDataArea();
  void InstallHandlers();
  void Interrupt08(Registers& regs);
  void Interrupt15(Registers& regs);
  void Interrupt1A(Registers& regs);
  void EventWait(Registers& regs);
  void Wait(Registers& regs);

  Machine& machine_;
  Pit pit_;
  KeyboardController keyboard_controller_;
  BiosKeyboard bios_keyboard_;
  std::unique_ptr<IntervalTimer> interval_timer_;
};

// The time of day as a BIOS tick count (ticks since midnight).
uint32_t TicksForTimeOfDay(int hour, int minute, int second, int hundredths);

}  // namespace pc
