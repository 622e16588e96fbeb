#include "platform/frontend/signals.h"

#include <signal.h>

#include <cstdlib>

namespace pc {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

SignalWatcher::SignalWatcher() {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { Run(); });
}

SignalWatcher::~SignalWatcher() {
  done_.store(true);
  thread_.join();
}

void SignalWatcher::Run() {
  sigset_t set = StopSignals();
  bool stop_sent = false;
  const timespec poll{0, 100'000'000};
  while (!done_.load()) {
    int signal = sigtimedwait(&set, nullptr, &poll);
    if (signal < 0) continue;
    if (stop_sent) std::_Exit(128 + signal);
    if (Machine* machine = machine_.load()) {
      machine->RequestStop();
      stop_sent = true;
    } else {
      std::_Exit(128 + signal);
    }
  }
}

}  // namespace pc
