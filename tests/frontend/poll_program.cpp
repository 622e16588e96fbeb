// TPOLL.EXE: waits the way many programs of the time did, polling in a loop
// that never idles. Its argument says what it polls:
//   keys    the BIOS key status (int 16h, 01h) until a key comes
//   time    DOS's time of day (int 21h, 2Ch) until two seconds have passed
//   ticks   the BIOS tick count (int 1Ah, 00h) until 36 ticks have passed
//   port    the keyboard data port, interrupts off, until A is pressed
//   memory  the tick count in memory (0040:006Ch) until it moves
// It says "TPOLL <what> waits" before its wait and "TPOLL <what> done"
// when the wait is over.
#include <string>

#include "platform/runtime/runtime.h"

namespace {

uint32_t Centiseconds(const rt::TimeOfDay& t) {
  return ((uint32_t{t.hour} * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

uint32_t BiosTicks() {
  pc::Registers r;
  r.set_ah(0x00);
  rt::Intr(0x1A, r);
  return uint32_t{r.cx} << 16 | r.dx;
}

constexpr uint8_t kMakeA = 0x1E;

void Main() {
  std::string what = rt::CommandTail();
  what.erase(0, what.find_first_not_of(' '));
  rt::WriteLn("TPOLL " + what + " waits");
  if (what == "keys") {
    while (!rt::KeyPressed()) {
    }
  } else if (what == "time") {
    uint32_t start = Centiseconds(rt::GetTime());
    while (Centiseconds(rt::GetTime()) - start < 200) {
    }
  } else if (what == "ticks") {
    uint32_t start = BiosTicks();
    while (BiosTicks() - start < 36) {
    }
  } else if (what == "port") {
    rt::DisableInterrupts();
    while (rt::InPort(0x60) != kMakeA) {
    }
    rt::EnableInterrupts();
  } else if (what == "memory") {
    uint32_t start = rt::TickCount();
    while (rt::TickCount() == start) {
    }
  } else {
    rt::WriteLn("TPOLL: keys, time, ticks, port or memory");
    return;
  }
  rt::WriteLn("TPOLL " + what + " done");
}

}  // namespace

PC_PROGRAM(0x0100, Main)
