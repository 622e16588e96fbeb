// SIGINT and SIGTERM ask the running program to stop (its exit steps run
// and its vectors are restored) instead of killing the host process. A
// second signal ends the process at once.
#pragma once

#include <atomic>
#include <thread>

#include "platform/machine/machine.h"

namespace pc {

class SignalWatcher {
 public:
  // Blocks the two signals in the calling thread and every thread started
  // after it, and watches for them on a thread of its own. Create it before
  // any other thread.
  SignalWatcher();
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  void Watch(Machine* machine) { machine_.store(machine); }

 private:
  void Run();

  std::atomic<Machine*> machine_{nullptr};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace pc
