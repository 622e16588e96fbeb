#include "platform/bios/bios.h"

#include <algorithm>

#include "platform/bios/bios_data_area.h"

namespace pc {
namespace {

constexpr uint16_t kBiosSegment = 0xF000;
// Entry points of the BIOS routines, and the configuration table that
// interrupt 15h function C0h points at.
constexpr uint16_t kInt08 = 0x2000, kInt09 = 0x2010, kInt11 = 0x2020,
                   kInt12 = 0x2030, kInt15 = 0x2040, kInt16 = 0x2050,
                   kInt1A = 0x2060, kInt1C = 0x2070;
constexpr uint16_t kConfigTable = 0x2100;

// Equipment word: maths coprocessor present, 80x25 colour text at start.
constexpr uint16_t kEquipment = 0x0022;
constexpr uint16_t kDefaultMemoryKib = 640;

constexpr uint8_t kEventDoneBit = 0x80;

void Fail(Registers& regs) {
  regs.set_ah(0x86);
  regs.set_carry(true);
}

Nanos Microseconds(const Registers& regs) {
  return Nanos((uint32_t{regs.cx} << 16) | regs.dx) * kMicrosecond;
}

}  // namespace

// The timing behind interrupt 15h: the event wait (83h), which sets bit 7
// of the caller's byte once its time has passed, and the wait (86h).
class Bios::IntervalTimer final : public TimedDevice {
 public:
  explicit IntervalTimer(Machine& machine) : machine_(machine) {
    machine_.AttachTimed(this);
  }
  ~IntervalTimer() override { machine_.DetachTimed(this); }

  bool EventPending() const { return event_deadline_ != kNever; }
  void StartEvent(FarPtr flag, Nanos deadline) {
    event_flag_ = flag;
    event_deadline_ = deadline;
  }
  void CancelEvent() { event_deadline_ = kNever; }
  void SetWaitDeadline(Nanos deadline) { wait_deadline_ = deadline; }

  Nanos NextEvent(Nanos now) override {
    Nanos wait = wait_deadline_ > now ? wait_deadline_ : kNever;
    return std::min(event_deadline_, wait);
  }
  void Advance(Nanos now) override {
    if (now < event_deadline_) return;
    Memory& memory = machine_.memory();
    memory.Write8(event_flag_, memory.Read8(event_flag_) | kEventDoneBit);
    event_deadline_ = kNever;
  }

 private:
  Machine& machine_;
  FarPtr event_flag_;
  Nanos event_deadline_ = kNever;
  Nanos wait_deadline_ = kNever;
};

Bios::Bios(Machine& machine)
    : machine_(machine),
      pit_(machine),
      keyboard_controller_(machine, pit_),
      bios_keyboard_(machine),
      interval_timer_(std::make_unique<IntervalTimer>(machine)) {
  InitDataArea();
  InstallHandlers();
}

Bios::~Bios() {
  machine_.UnbindHostCode(MakeFarPtr(kBiosSegment, kInt08).Linear(),
                          MakeFarPtr(kBiosSegment, 0x3000).Linear());
}

void Bios::InitDataArea() {
  Memory& memory = machine_.memory();
  memory.Write16(bda::kEquipment, kEquipment);
  memory.Write16(bda::kMemorySize, kDefaultMemoryKib);
  memory.Write8(bda::kShiftFlags, 0);
  memory.Write8(bda::kShiftFlags2, 0);
  memory.Write16(bda::kKeyBufferHead, bda::kKeyBufferStart);
  memory.Write16(bda::kKeyBufferTail, bda::kKeyBufferStart);
  memory.Write16(bda::kKeyBufferStartPtr, bda::kKeyBufferStart);
  memory.Write16(bda::kKeyBufferEndPtr, bda::kKeyBufferEnd);
  memory.Write32(bda::kTickCount, 0);
  memory.Write8(bda::kMidnightFlag, 0);
  memory.Write8(bda::kKeyboardStatus3, bda::kEnhancedKeyboard);
  memory.Write8(bda::kModelByte, bda::kModelAt);
  // Configuration table: its length, model, submodel, revision, and the
  // feature byte (second interrupt controller, real-time clock).
  const uint8_t table[] = {8, 0, bda::kModelAt, 0x01, 0x00, 0x60, 0, 0, 0, 0};
  memory.CopyIn(MakeFarPtr(kBiosSegment, kConfigTable).Linear(), table, sizeof table);
}

void Bios::InstallHandlers() {
  auto install = [&](uint8_t vector, uint16_t offset, HostCode code) {
    FarPtr at = MakeFarPtr(kBiosSegment, offset);
    machine_.BindHostCode(at, std::move(code));
    machine_.SetVector(vector, at);
  };
  Memory& memory = machine_.memory();
  install(0x08, kInt08, [this](Registers& r) { Interrupt08(r); });
  install(0x09, kInt09, [this](Registers& r) { bios_keyboard_.Interrupt09(r); });
  install(0x11, kInt11, [&memory](Registers& r) { r.ax = memory.Read16(bda::kEquipment); });
  install(0x12, kInt12, [&memory](Registers& r) { r.ax = memory.Read16(bda::kMemorySize); });
  install(0x15, kInt15, [this](Registers& r) { Interrupt15(r); });
  install(0x16, kInt16, [this](Registers& r) { bios_keyboard_.Interrupt16(r); });
  install(0x1A, kInt1A, [this](Registers& r) { Interrupt1A(r); });
  install(0x1C, kInt1C, [](Registers&) {});
}

void Bios::SetTickCount(uint32_t ticks) {
  machine_.memory().Write32(bda::kTickCount, ticks % bda::kTicksPerDay);
}

uint32_t Bios::TickCount() { return machine_.memory().Read32(bda::kTickCount); }

void Bios::SetMemorySize(uint16_t kib) {
  machine_.memory().Write16(bda::kMemorySize, kib);
}

// The tick: count it (wrapping at midnight), call the user tick hook with
// the interrupt still in service, then end the interrupt.
void Bios::Interrupt08(Registers& regs) {
  Memory& memory = machine_.memory();
  uint32_t ticks = memory.Read32(bda::kTickCount) + 1;
  if (ticks >= bda::kTicksPerDay) {
    ticks = 0;
    memory.Write8(bda::kMidnightFlag, 1);
  }
  memory.Write32(bda::kTickCount, ticks);
  Registers hook_regs = regs;
  machine_.CallFar(machine_.Vector(0x1C), hook_regs);
  machine_.Out8(0x20, 0x20);
}

void Bios::Interrupt15(Registers& regs) {
  switch (regs.ah()) {
    case 0x83:
      EventWait(regs);
      break;
    case 0x86:
      Wait(regs);
      break;
    case 0xC0:
      regs.es = kBiosSegment;
      regs.bx = kConfigTable;
      regs.set_ah(0);
      regs.set_carry(false);
      break;
    default:
      Fail(regs);
  }
}

// Function 83h: AL = 0 starts an event wait of CX:DX microseconds that
// sets bit 7 of the byte at ES:BX; AL = 1 cancels it. Only one event wait
// can run at a time.
void Bios::EventWait(Registers& regs) {
  if (regs.al() == 1) {
    interval_timer_->CancelEvent();
    regs.set_carry(false);
    return;
  }
  if (regs.al() != 0 || interval_timer_->EventPending()) {
    regs.set_carry(true);
    return;
  }
  interval_timer_->StartEvent(MakeFarPtr(regs.es, regs.bx),
                              machine_.Now() + Microseconds(regs));
  regs.set_carry(false);
}

// Function 86h: waits CX:DX microseconds with interrupts enabled. It is
// taken also while an event wait runs: the wait keeps its own deadline
// beside the event wait's, and a program that paces its frames with an
// event wait (pending between its frames) can still wait exactly, as
// novapeek does for its beep.
void Bios::Wait(Registers& regs) {
  Nanos deadline = machine_.Now() + Microseconds(regs);
  interval_timer_->SetWaitDeadline(deadline);
  machine_.SetInterruptFlag(true);
  while (machine_.Now() < deadline) machine_.Idle();
  interval_timer_->SetWaitDeadline(kNever);
  regs.set_carry(false);
}

void Bios::Interrupt1A(Registers& regs) {
  Memory& memory = machine_.memory();
  switch (regs.ah()) {
    case 0x00: {
      uint32_t ticks = memory.Read32(bda::kTickCount);
      regs.cx = uint16_t(ticks >> 16);
      regs.dx = uint16_t(ticks & 0xFFFF);
      regs.set_al(memory.Read8(bda::kMidnightFlag));
      memory.Write8(bda::kMidnightFlag, 0);
      break;
    }
    case 0x01:
      SetTickCount((uint32_t{regs.cx} << 16) | regs.dx);
      memory.Write8(bda::kMidnightFlag, 0);
      break;
    default:
      regs.set_carry(true);
  }
}

// 1,573,040 ticks a day: the tick rate is 1,193,182 / 65,536 per second.
uint32_t TicksForTimeOfDay(int hour, int minute, int second, int hundredths) {
  int64_t centiseconds = ((int64_t(hour) * 60 + minute) * 60 + second) * 100 + hundredths;
  return uint32_t(centiseconds * kPitHz / (65536 * 100)) % bda::kTicksPerDay;
}

}  // namespace pc
