// Text output, the command line, keyboard, time, sound and random numbers.
#include <algorithm>

#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"

namespace rt {

using detail::state;

namespace {

constexpr uint32_t kPitClock = 1193182;
constexpr uint32_t kTickCountLinear = 0x46C;  // 0040:006Ch
constexpr uint32_t kMillisecondsPerTick = 55;

void WriteChunk(std::string_view chunk) {
  pc::Memory& memory = Mem();
  memory.CopyIn(state().transfer.Linear(), chunk.data(), uint32_t(chunk.size()));
  pc::Registers r;
  r.bx = 1;
  r.cx = uint16_t(chunk.size());
  r.ds = state().transfer.segment;
  r.dx = state().transfer.offset;
  detail::Dos(0x40, r);
}

}  // namespace

void Write(std::string_view text) {
  while (!text.empty()) {
    std::string_view chunk = text.substr(0, state().transfer_size);
    WriteChunk(chunk);
    text.remove_prefix(chunk.size());
  }
}

// One write for the line and its end, so that the line reaches standard
// output in one piece.
void WriteLn(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);
}

std::string CommandTail() {
  uint32_t psp = uint32_t{state().psp} << 4;
  uint8_t length = std::min<uint8_t>(Mem().Read8(psp + 0x80), 127);
  std::string tail(length, '\0');
  Mem().CopyOut(tail.data(), psp + 0x81, length);
  return tail;
}

// ---- Keyboard ------------------------------------------------------------------

bool KeyPressed() {
  if (state().has_pending_scan) return true;
  pc::Registers r;
  r.set_ah(0x01);
  Intr(0x16, r);
  return !r.zero();
}

char ReadKey() {
  detail::State& s = state();
  if (s.has_pending_scan) {
    s.has_pending_scan = false;
    return char(s.pending_scan);
  }
  pc::Registers r;
  r.set_ah(0x00);
  Intr(0x16, r);
  if (r.al() == 0) {
    s.pending_scan = r.ah();
    s.has_pending_scan = true;
  }
  return char(r.al());
}

// ---- Time --------------------------------------------------------------------------

uint32_t TickCount() { return Mem().Read32(kTickCountLinear); }

// The BIOS wait (int 15h, function 86h) where the BIOS has it; otherwise
// the tick count, polled with Idle.
void Delay(uint16_t ms) {
  if (ms == 0) return;
  uint32_t micros = uint32_t{ms} * 1000;
  pc::Registers r;
  r.set_ah(0x86);
  r.cx = uint16_t(micros >> 16);
  r.dx = uint16_t(micros);
  Intr(0x15, r);
  if (!r.carry()) return;
  uint32_t ticks = (ms + kMillisecondsPerTick - 1) / kMillisecondsPerTick;
  uint32_t start = TickCount();
  while (TickCount() - start < ticks) Idle();
}

TimeOfDay GetTime() {
  pc::Registers r = detail::Dos(0x2C);
  return TimeOfDay{r.ch(), r.cl(), r.dh(), r.dl()};
}

// ---- Sound ---------------------------------------------------------------------------

void Sound(uint16_t hertz) {
  if (hertz == 0) return NoSound();
  uint32_t divisor = std::clamp<uint32_t>(kPitClock / hertz, 1, 0xFFFF);
  OutPort(0x43, 0xB6);  // channel 2, low then high byte, square wave
  OutPort(0x42, uint8_t(divisor));
  OutPort(0x42, uint8_t(divisor >> 8));
  OutPort(0x61, uint8_t(InPort(0x61) | 0x03));
}

void NoSound() { OutPort(0x61, uint8_t(InPort(0x61) & 0xFC)); }

// ---- Random numbers ----------------------------------------------------------------------

void Randomize() {
  TimeOfDay t = GetTime();
  state().random_seed = (uint32_t{t.hour} << 24) | (uint32_t{t.minute} << 16) |
                        (uint32_t{t.second} << 8) | t.hundredths;
}

// A linear congruential generator; the high bits give the range.
uint16_t Random(uint16_t range) {
  uint32_t& seed = state().random_seed;
  seed = seed * 134775813u + 1u;
  return uint16_t((uint64_t{seed} * range) >> 32);
}

}  // namespace rt
