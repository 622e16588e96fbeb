// The machine's processor: its class and clock rate, and the machine time
// that a stretch of computation takes on it. Program code is host code, so
// it states its work as clock cycles of a 486 (rt::Compute); a slower class
// needs more of its own cycles for the same instructions.
#pragma once

#include <cstdint>

#include "platform/machine/registers.h"

namespace pc {

enum class ProcessorKind { k8086, k286, k386, k486 };

struct Processor {
  ProcessorKind kind = ProcessorKind::k486;
  uint32_t clock_khz = 66'000;
};

// Cycles this class takes for the work a 486 does in one: the ratio of the
// typical instruction mix's cycle counts (register moves, adds, memory
// operands, short jumps). The 486 does most of them in one cycle; the 386
// in about two, the 286 in about three, and the 8086 needs about eight
// (its effective-address computation and 8-bit bus).
uint32_t CyclesPer486Cycle(ProcessorKind kind);
// The usual clock rate of a PC of that class (kHz): 4.77, 12, 33 and 66 MHz.
uint32_t DefaultClockKhz(ProcessorKind kind);
// The class a program's processor test finds: 0 = 8086/8088, 1 = 80286,
// 2 = 80386 or later.
uint8_t ProcessorClassCode(ProcessorKind kind);

// Machine time owed for computation. The whole nanoseconds are taken when
// the machine lets the time pass; the fraction below a nanosecond stays and
// adds to the next charge, so that any split of a fixed amount of work
// costs the same time in total.
class ComputeDebt {
 public:
  void SetProcessor(const Processor& processor);
  const Processor& processor() const { return processor_; }

  void Charge(uint64_t cycles486);
  Nanos owed() const { return nanos_; }
  // The whole nanoseconds owed; they count as paid from now on.
  Nanos Take();

 private:
  Processor processor_;
  Nanos nanos_ = 0;
  uint64_t fraction_ = 0;  // in 1/clock_khz of a nanosecond
};

}  // namespace pc
