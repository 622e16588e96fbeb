/*
 * Measures machine time in nanoseconds since the clock was constructed, with a sleep that another
 * thread can cut short.
 */
#include "platform/machine/clock.h"

namespace pc {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

Nanos RealClock::Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now() - start_)
      .count();
}

void RealClock::WaitUntil(Nanos t) {
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, start_ + std::chrono::nanoseconds(t),
                   [this] { return woken_; });
  // A Wake() that came before the wait stays in the flag and ends it at once; clearing uses it up.
  woken_ = false;
  Nanos now = Now();
  last_wait_end_ = now >= t && now - t < kWakeLatencyAllowed ? t : now;
}

void RealClock::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_one();
}

}  // namespace pc
