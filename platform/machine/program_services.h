// What a running program sees of the machine: the processor's view of it.
// Programs (loaded from program files) reach the PC only through this
// interface: port I/O, software interrupts, far calls into handlers, the
// interrupt flag, memory, the idle call every busy-wait loop makes, and the
// charge of machine time for computation.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine/memory.h"
#include "platform/machine/registers.h"

namespace pc {

// Code at a far address: a host function that receives the caller's
// registers and flags and returns results in them.
using HostCode = std::function<void(Registers&)>;

class ProgramServices {
 public:
  virtual ~ProgramServices() = default;

  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  // A 16-bit access is the low byte at `port` and the high byte at port + 1.
  virtual uint16_t In16(uint16_t port) = 0;
  virtual void Out16(uint16_t port, uint16_t value) = 0;

  // INT n: calls the handler the vector table names, as the processor does.
  virtual void Interrupt(uint8_t n, Registers& regs) = 0;
  // PUSHF + CALL FAR: calls the code at `target` as an interrupt handler
  // (how a handler calls the one it replaced).
  virtual void CallFar(FarPtr target, Registers& regs) = 0;
  // Places host code at a far address of the caller's own memory, so that a
  // vector can point at it.
  virtual void BindHostCode(FarPtr at, HostCode code) = 0;
  virtual void UnbindHostCode(uint32_t linear_begin, uint32_t linear_end) = 0;

  // CLI / STI. Pending hardware interrupts are delivered at the next
  // delivery point once the flag is set.
  virtual void SetInterruptFlag(bool enabled) = 0;
  virtual bool InterruptFlag() const = 0;

  // Every busy-wait loop calls this: the machine lets time pass to the next
  // thing that can change (a tick, a retrace, a key, an event wait) and
  // delivers the interrupts due.
  virtual void Idle() = 0;

  // The processor test's answer: 0 = 8086/8088, 1 = 80286, 2 = 80386 or
  // later.
  virtual uint8_t ProcessorClass() const = 0;
  // Computation: machine time passes as `cycles486` clock cycles of a 486
  // take on this machine's processor (its class and clock rate). A delivery
  // point (on a real clock once a millisecond is owed): the device events
  // that fall within the work are delivered at their own times, and a stop
  // request ends the program here.
  virtual void Compute(uint64_t cycles486) = 0;

  virtual Memory& memory() = 0;

  // Fast path into the video adapter: its four 64 KiB planes, one after the
  // other. Writing a plane here equals a CPU write in write mode 0 with only
  // that plane enabled in the map mask.
  virtual uint8_t* VideoPlanes() = 0;
};

// A program file is a shared object exporting these two symbols.
struct ProgramInfo {
  char magic[8];              // "PCPROG1\0"
  uint16_t image_paragraphs;  // memory the loaded image occupies
};
using ProgramEntry = int (*)(ProgramServices* services, uint16_t psp_segment);

inline constexpr char kProgramMagic[8] = "PCPROG1";
inline constexpr const char* kProgramInfoSymbol = "PcProgramInfo";
inline constexpr const char* kProgramEntrySymbol = "PcProgramEntry";

}  // namespace pc
