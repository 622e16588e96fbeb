#include "platform/machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace pc {

// The 8259 interrupt controller as the programs use it: request lines 0..7
// mapped to interrupts 08h..0Fh, a mask register at port 21h and the
// non-specific end-of-interrupt command (20h) at port 20h. A line stays in
// service until its handler sends the end of interrupt, which holds back
// further requests of that line and of lower priority.
class Machine::InterruptController final : public PortDevice {
 public:
  uint8_t In(uint16_t port) override {
    if (port == 0x21) return mask_;
    return read_isr_ ? in_service_ : requested_;
  }
  void Out(uint16_t port, uint8_t value) override {
    if (port == 0x21) {
      mask_ = value;
    } else if (value == 0x20) {
      EndOfInterrupt();
    } else if (value == 0x0A) {
      read_isr_ = false;
    } else if (value == 0x0B) {
      read_isr_ = true;
    }
  }
  void Raise(int line) { requested_ |= uint8_t(1u << line); }

  // The line to deliver now, or -1.
  int Pending() const {
    if (!(requested_ & ~mask_)) return -1;
    for (int line = 0; line < 8; ++line) {
      uint8_t bit = uint8_t(1u << line);
      if (in_service_ & bit) return -1;  // same or higher priority busy
      if ((requested_ & bit) && !(mask_ & bit)) return line;
    }
    return -1;
  }
  void Acknowledge(int line) {
    uint8_t bit = uint8_t(1u << line);
    requested_ &= ~bit;
    in_service_ |= bit;
  }

 private:
  void EndOfInterrupt() {
    for (int line = 0; line < 8; ++line) {
      uint8_t bit = uint8_t(1u << line);
      if (in_service_ & bit) {
        in_service_ &= ~bit;
        return;
      }
    }
  }

  uint8_t requested_ = 0;
  uint8_t in_service_ = 0;
  uint8_t mask_ = 0;
  bool read_isr_ = false;
};

namespace {

// Answers ports no device claims the way an empty ISA bus does.
class OpenBus final : public PortDevice {
 public:
  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t, uint8_t) override {}
};

OpenBus open_bus;

}  // namespace

Machine::Machine(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)),
      pic_(std::make_unique<InterruptController>()),
      ports_(0x10000, &open_bus) {
  AttachPorts(0x20, 0x21, pic_.get());
  // The slave controller's end-of-interrupt writes are accepted and ignored.
  AttachPorts(0xA0, 0xA1, &open_bus);
}

Machine::~Machine() = default;

void Machine::AttachPorts(uint16_t first, uint16_t last, PortDevice* device) {
  for (uint32_t port = first; port <= last; ++port) ports_[port] = device;
}

void Machine::AttachTimed(TimedDevice* device) { timed_.push_back(device); }

void Machine::DetachTimed(TimedDevice* device) {
  timed_.erase(std::remove(timed_.begin(), timed_.end(), device), timed_.end());
}

FarPtr Machine::Vector(uint8_t n) {
  uint32_t at = uint32_t{n} * 4;
  return FarPtr{memory_.Read16(at), memory_.Read16(at + 2)};
}

void Machine::SetVector(uint8_t n, FarPtr target) {
  uint32_t at = uint32_t{n} * 4;
  memory_.Write16(at, target.offset);
  memory_.Write16(at + 2, target.segment);
}

void Machine::RaiseIrq(int line) { pic_->Raise(line); }

void Machine::RequestStop() {
  stop_requested_.store(true);
  clock_->Wake();
}

// The device sees the access when the instruction has taken its time.
uint8_t Machine::In8(uint16_t port) {
  debt_.Charge(kPortAccessCycles);
  Poll();
  return ports_[port]->In(port);
}

// A write may end an interrupt or unmask a line: what it releases is
// delivered right after it, as after an OUT instruction.
void Machine::Out8(uint16_t port, uint8_t value) {
  debt_.Charge(kPortAccessCycles);
  Poll();
  ports_[port]->Out(port, value);
  DeliverPending();
}

uint16_t Machine::In16(uint16_t port) {
  uint8_t low = In8(port);
  return uint16_t(low | (In8(uint16_t(port + 1)) << 8));
}

void Machine::Out16(uint16_t port, uint16_t value) {
  Out8(port, value & 0xFF);
  Out8(uint16_t(port + 1), value >> 8);
}

void Machine::Interrupt(uint8_t n, Registers& regs) {
  debt_.Charge(kSoftwareInterruptCycles);
  Poll();
  Dispatch(Vector(n), regs);
}

void Machine::CallFar(FarPtr target, Registers& regs) { Dispatch(target, regs); }

// As the processor enters a handler: the caller's flags travel in `regs`,
// interrupts are off while the handler runs, and its return restores the
// interrupt flag from the flags it hands back.
void Machine::Dispatch(FarPtr target, Registers& regs) {
  auto code = host_code_.find(target.Linear());
  if (code == host_code_.end()) {
    char text[80];
    std::snprintf(text, sizeof text, "call to %04X:%04X, where no code lives",
                  target.segment, target.offset);
    throw MachineFault(text);
  }
  regs.flags = uint16_t((regs.flags & ~kInterruptFlag) |
                        (interrupt_flag_ ? kInterruptFlag : 0));
  interrupt_flag_ = false;
  HostCode handler = code->second;  // the handler may rebind its own address
  handler(regs);
  interrupt_flag_ = (regs.flags & kInterruptFlag) != 0;
}

void Machine::BindHostCode(FarPtr at, HostCode code) {
  host_code_[at.Linear()] = std::move(code);
}

void Machine::UnbindHostCode(uint32_t linear_begin, uint32_t linear_end) {
  std::erase_if(host_code_, [&](const auto& entry) {
    return entry.first >= linear_begin && entry.first < linear_end;
  });
}

void Machine::SetInterruptFlag(bool enabled) {
  interrupt_flag_ = enabled;
  if (enabled) Poll();
}

Nanos Machine::NextEvent() {
  Nanos now = Now();
  Nanos next = kNever;
  for (TimedDevice* device : timed_) next = std::min(next, device->NextEvent(now));
  return next;
}

// Machine time owed below this waits to be paid (or covered by a wait):
// so that a program does not sleep in slivers on a real clock, and so that
// on either clock the port accesses and calls of a stretch of work between
// two waits cost nothing more than the wait's own time, as on the PC. A
// program that never waits pays at every millisecond owed, which is also
// where a program that only computes sees a stop request.
constexpr Nanos kDebtToPay = kMillisecond;

void Machine::Poll() { DeliveryPoint(false); }

void Machine::DeliveryPoint(bool pay_all_owed) {
  if (stop_requested_.load()) {
    stop_reached_.store(true);
    if (stop_hook_) stop_hook_();
  }
  Nanos owed = work_.Take();
  if (pay_all_owed || debt_.owed() >= kDebtToPay) owed += debt_.Take();
  std::optional<Nanos> work_end;
  if (owed > 0) work_end = PayTime(owed);
  Nanos now = Now();
  for (size_t i = 0; i < timed_.size(); ++i) timed_[i]->Advance(now);
  DeliverPending();
  // Work that follows paid work counts from the end of it, as after a wait;
  // work still owed counts from where it began.
  if (debt_.owed() == 0) {
    in_step_at_ = work_end && now - *work_end < kWakeLatencyAllowed ? *work_end : now;
  }
}

uint8_t Machine::ProcessorClass() const {
  return ProcessorClassCode(debt_.processor().kind);
}

// A computation on a virtual clock moves machine time at once, so that a
// frame's work takes exactly its time; on a real clock small ones add up.
void Machine::Compute(uint64_t cycles486) {
  if (clock_->IsVirtual()) {
    work_.Charge(cycles486);
    Poll();
    return;
  }
  debt_.Charge(cycles486);
  if (debt_.owed() >= kDebtToPay) Poll();
}

Nanos Machine::WorkBegan() { return std::max(in_step_at_, clock_->LastWaitEnd()); }

void Machine::WaitUntil(Nanos t) {
  if (debt_.owed() > 0) {
    if (WorkBegan() + debt_.owed() > t) {
      DeliveryPoint(true);
      return;
    }
    debt_.Take();
  }
  clock_->WaitUntil(t);
}

// The work began when the machine last was in step with the program: at the
// last delivery point that left nothing owed or the end of the last wait,
// whichever came later (on a virtual clock that is now). It ends what it
// owes later; machine time gets there through every device event on the
// way, each delivered at its own time as if the program had been running.
// On a real clock this sleeps for what is left after the host's own time
// for the work, and not at all when the host took longer than the
// processor would have. Gives the end.
Nanos Machine::PayTime(Nanos owed) {
  Nanos end = WorkBegan() + owed;
  while (Now() < end) {
    clock_->WaitUntil(std::min(NextEvent(), end));
    Poll();
  }
  return end;
}

// A handler runs with interrupts off; one that enables them again may be
// interrupted by a line of higher priority, as on the PC.
void Machine::DeliverPending() {
  while (interrupt_flag_) {
    int line = pic_->Pending();
    if (line < 0) break;
    pic_->Acknowledge(line);
    ++interrupts_delivered_;
    Registers regs;
    regs.flags = kInterruptFlag;
    Dispatch(Vector(uint8_t(0x08 + line)), regs);
  }
}

// An interrupt delivered by the first poll (a key that came in, a tick that
// fell due) may be what the waiting program waits for, and an event that is
// already due needs no wait: both return without letting time pass.
void Machine::Idle() {
  uint64_t delivered_before = interrupts_delivered_;
  Poll();
  if (interrupts_delivered_ != delivered_before) return;
  Nanos next = NextEvent();
  if (next <= Now()) {
    Poll();
    return;
  }
  if (next == kNever && clock_->IsVirtual()) {
    // Nothing can ever happen again in a headless run: the program would
    // wait for ever, so it is ended as if the user had closed it.
    std::fprintf(stderr, "machine: the program waits for an event that "
                         "cannot come; stopping it\n");
    RequestStop();
  } else {
    // On a real clock host input (keys, the mouse) and a stop request wake
    // the clock, so the sleep may last to the next event.
    WaitUntil(next);
  }
  Poll();
}

}  // namespace pc
