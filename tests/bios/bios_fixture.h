// A headless machine with the system BIOS, and helpers to let machine time
// pass and to run code at a given machine time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/machine/machine.h"

namespace pc::testing {

// Runs a function once at a fixed machine time.
class AtTime final : public TimedDevice {
 public:
  AtTime(Machine& machine, Nanos at, std::function<void()> action)
      : machine_(machine), at_(at), action_(std::move(action)) {
    machine_.AttachTimed(this);
  }
  ~AtTime() override { machine_.DetachTimed(this); }
  Nanos NextEvent(Nanos) override { return done_ ? kNever : at_; }
  void Advance(Nanos now) override {
    if (done_ || now < at_) return;
    done_ = true;
    action_();
  }

 private:
  Machine& machine_;
  Nanos at_;
  std::function<void()> action_;
  bool done_ = false;
};

class BiosTest : public ::testing::Test {
 protected:
  Machine machine{std::make_unique<VirtualClock>()};
  Bios bios{machine};
  std::vector<std::unique_ptr<AtTime>> scheduled;

  // Idles (as a waiting program does) until machine time `t`.
  void RunUntil(Nanos t) {
    AtTime stop(machine, t, [] {});
    while (machine.Now() < t) machine.Idle();
  }
  void At(Nanos t, std::function<void()> action) {
    scheduled.push_back(std::make_unique<AtTime>(machine, t, std::move(action)));
  }
  // Points interrupt `n` at host code in a scratch segment.
  void Hook(uint8_t n, HostCode code) {
    FarPtr at{uint16_t(0x100 + n), 0x5000};
    machine.BindHostCode(at, std::move(code));
    machine.SetVector(n, at);
  }
  Registers Call(uint8_t n, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    r.flags = kInterruptFlag;
    machine.Interrupt(n, r);
    return r;
  }
};

}  // namespace pc::testing
