// SIGINT and SIGTERM ask the running program to stop (its exit steps run
// and its vectors are restored) instead of killing the host process. A
// second signal ends the process at once, and so does a stop request, from
// anywhere, that the program has not reached within kStopGrace: a program
// that only reads memory in a loop never comes to a delivery point.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/machine/machine.h"

namespace pc {

class SignalWatcher {
 public:
  static constexpr std::chrono::milliseconds kStopGrace{1000};

  // Blocks the two signals in the calling thread and every thread started
  // after it, and watches for them on a thread of its own. Create it before
  // any other thread.
  SignalWatcher();
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // The machine whose program runs (null once it has ended).
  void Watch(Machine* machine);

 private:
  void Run();
  void OnSignal(int signal);
  void CheckStopReached();

  std::mutex mutex_;  // guards machine_ and the stop's time
  Machine* machine_ = nullptr;
  bool stop_sent_ = false;
  std::optional<std::chrono::steady_clock::time_point> stop_seen_at_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace pc
