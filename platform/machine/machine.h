// The emulated PC's core: address space, interrupt vector table, port
// dispatch, the interrupt controller, machine time and the delivery of
// hardware interrupts.
//
// Delivery rule: hardware interrupts (timer, keyboard) are delivered on the
// program's own thread, and only at delivery points: a port access, a
// software interrupt (BIOS and DOS calls), and Idle(). So handlers never race
// the program, and state shared with a handler needs no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/memory.h"
#include "platform/machine/processor.h"
#include "platform/machine/program_services.h"
#include "platform/machine/registers.h"

namespace pc {

constexpr Nanos kNever = INT64_MAX;

// What a port access and a software interrupt cost the program, in 486
// clock cycles: IN and OUT take 14 to 16; INT and IRET together about 40,
// and the BIOS or DOS service behind them about 160 more. They are owed
// like computation, so a program that polls a port or a service moves
// machine time as it did on the PC.
inline constexpr uint64_t kPortAccessCycles = 15;
inline constexpr uint64_t kSoftwareInterruptCycles = 200;

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

// A device with events of its own in machine time.
class TimedDevice {
 public:
  virtual ~TimedDevice() = default;
  // The next machine time after `now` at which this device has something to
  // do, or kNever.
  virtual Nanos NextEvent(Nanos now) = 0;
  // Brings the device up to `now`: raises the interrupts and sets the flags
  // that are due.
  virtual void Advance(Nanos now) = 0;
};

// A call to an address where no code lives: the machine's equivalent of a
// crash, reported to the user instead of running wild.
class MachineFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Machine final : public ProgramServices {
 public:
  explicit Machine(std::unique_ptr<Clock> clock);
  ~Machine() override;

  Clock& clock() { return *clock_; }
  Nanos Now() { return clock_->Now(); }

  // The processor that computation is charged for (a 486 at 66 MHz unless
  // set).
  void SetProcessor(const Processor& processor) {
    debt_.SetProcessor(processor);
    work_.SetProcessor(processor);
  }
  const Processor& processor() const { return debt_.processor(); }

  // Wiring of devices.
  void AttachPorts(uint16_t first, uint16_t last, PortDevice* device);
  void AttachTimed(TimedDevice* device);
  void DetachTimed(TimedDevice* device);
  void SetVideoPlanes(uint8_t* planes) { video_planes_ = planes; }

  // The vector table at 0000:0000.
  FarPtr Vector(uint8_t n);
  void SetVector(uint8_t n, FarPtr target);

  // Interrupt controller (ports 20h/21h): an interrupt request line.
  void RaiseIrq(int line);

  // Ends the running program cleanly at its next delivery point (the window
  // closed, the host got SIGINT or SIGTERM). Safe from any thread.
  void RequestStop();
  bool StopRequested() const { return stop_requested_.load(); }
  // A delivery point came after the stop request: the program is being
  // stopped. A program that only computes in host code without charging
  // its work, or only reads memory, never gets there.
  bool StopReached() const { return stop_reached_.load(); }
  void ClearStop() {
    stop_requested_.store(false);
    stop_reached_.store(false);
  }
  // Called at a delivery point while a stop is requested; the program loader
  // installs one that unwinds the running program.
  void SetStopHook(std::function<void()> hook) { stop_hook_ = std::move(hook); }

  // ProgramServices.
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  uint16_t In16(uint16_t port) override;
  void Out16(uint16_t port, uint16_t value) override;
  void Interrupt(uint8_t n, Registers& regs) override;
  void CallFar(FarPtr target, Registers& regs) override;
  void BindHostCode(FarPtr at, HostCode code) override;
  void UnbindHostCode(uint32_t linear_begin, uint32_t linear_end) override;
  void SetInterruptFlag(bool enabled) override;
  bool InterruptFlag() const override { return interrupt_flag_; }
  void Idle() override;
  uint8_t ProcessorClass() const override;
  void Compute(uint64_t cycles486) override;
  Memory& memory() override { return memory_; }
  // Each hand-out counts as a possible write: a program writes the planes
  // through the pointer, out of the adapter's sight.
  uint8_t* VideoPlanes() override {
    ++video_planes_handed_out_;
    return video_planes_;
  }
  uint64_t VideoPlanesHandedOut() const { return video_planes_handed_out_; }

  // A delivery point: honours a stop request, lets the machine time owed
  // pass once it reaches a millisecond, brings timed devices up to now and
  // delivers the hardware interrupts due.
  void Poll();

  // The earliest event of any timed device after now.
  Nanos NextEvent();

  // The program waits for machine time `t` (a device's wait for a change it
  // polls for). Machine time the program owes is covered by a wait that
  // lasts longer, as the work ends before the wait does; otherwise it is
  // paid first, and the wait is already over.
  void WaitUntil(Nanos t);

 private:
  class InterruptController;

  void DeliverPending();
  void DeliveryPoint(bool pay_all_owed);
  Nanos WorkBegan();
  Nanos PayTime(Nanos owed);
  void Dispatch(FarPtr target, Registers& regs);

  std::unique_ptr<Clock> clock_;
  Memory memory_;
  std::unique_ptr<InterruptController> pic_;
  std::vector<PortDevice*> ports_;
  std::vector<TimedDevice*> timed_;
  std::unordered_map<uint32_t, HostCode> host_code_;
  uint8_t* video_planes_ = nullptr;
  uint64_t video_planes_handed_out_ = 0;
  bool interrupt_flag_ = true;
  uint64_t interrupts_delivered_ = 0;
  // Machine time the program owes: the costs of its port accesses and
  // calls, and on a real clock its computation, paid once they reach a
  // millisecond or at a wait they outlast.
  ComputeDebt debt_;
  // Its computation on a virtual clock, paid at once.
  ComputeDebt work_;
  Nanos in_step_at_ = 0;  // where the program's work since counts from
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> stop_reached_{false};
  std::function<void()> stop_hook_;
};

}  // namespace pc
