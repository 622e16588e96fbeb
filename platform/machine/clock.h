// Machine time. A real clock follows the host's wall time (the window front
// end); a virtual clock stands still until the machine waits, so a headless
// run is repeatable to the byte and a long delay costs no real time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/machine/registers.h"

namespace pc {

// A real clock's sleep ends later than asked by the host's wake-up time. Up
// to this much late it counts as ended on time, so that the lateness of many
// short sleeps does not add up; more than that is lost, not caught up.
constexpr Nanos kWakeLatencyAllowed = kMillisecond;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos Now() = 0;
  // Lets machine time reach `t`. A virtual clock jumps there; a real clock
  // sleeps until then or until Wake() is called from another thread.
  virtual void WaitUntil(Nanos t) = 0;
  virtual void Wake() {}
  virtual bool IsVirtual() const = 0;
  // The machine time the last wait reached: from there on the program ran
  // its own code.
  virtual Nanos LastWaitEnd() = 0;
};

class VirtualClock final : public Clock {
 public:
  Nanos Now() override { return now_; }
  void WaitUntil(Nanos t) override {
    if (t > now_) now_ = t;
  }
  bool IsVirtual() const override { return true; }
  Nanos LastWaitEnd() override { return now_; }

 private:
  Nanos now_ = 0;
};

class RealClock final : public Clock {
 public:
  RealClock();
  Nanos Now() override;
  void WaitUntil(Nanos t) override;
  void Wake() override;
  bool IsVirtual() const override { return false; }
  Nanos LastWaitEnd() override { return last_wait_end_; }

 private:
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  Nanos last_wait_end_ = 0;
};

}  // namespace pc
