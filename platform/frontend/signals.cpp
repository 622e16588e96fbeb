/*
 * A thread collects SIGINT and SIGTERM and passes the first to the watched machine as a stop
 * request. The same thread times any pending stop and ends the process when it takes too long.
 */
#include "platform/frontend/signals.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "platform/dos/program_end.h"
#include "platform/frontend/report.h"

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
  // The new thread inherits this mask; unblocked, the signals would take their default action
  // before sigtimedwait could collect them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { Run(); });
}

SignalWatcher::~SignalWatcher() {
  done_.store(true);
  thread_.join();
}

void SignalWatcher::Watch(Machine* machine) {
  std::lock_guard lock(mutex_);
  machine_ = machine;
  stop_sent_ = false;
  stop_seen_at_.reset();
}

void SignalWatcher::Run() {
  sigset_t set = StopSignals();
  const timespec poll{0, 100'000'000};
  while (!done_.load()) {
    // The timeout lets done_ and the grace time be checked without a signal.
    int signal = sigtimedwait(&set, nullptr, &poll);
    std::lock_guard lock(mutex_);
    if (signal >= 0) OnSignal(signal);
    CheckStopReached();
  }
}

void SignalWatcher::OnSignal(int signal) {
  // With no program to stop, even the first signal ends the process: SIGINT (2) gives 130.
  if (stop_sent_ || !machine_) std::_Exit(128 + signal);
  machine_->RequestStop();
  stop_sent_ = true;
}

// The process ends with the code of a stopped program, after a line that
// says why the program's own exit steps did not run.
void SignalWatcher::CheckStopReached() {
  if (!machine_ || !machine_->StopRequested() || machine_->StopReached()) return;
  auto now = std::chrono::steady_clock::now();
  if (!stop_seen_at_) stop_seen_at_ = now;
  if (now - *stop_seen_at_ < kStopGrace) return;
  Report("the program did not stop within a second: it makes no BIOS, DOS or port "
         "call; ending it");
  // _Exit does not promise to flush stdio.
  std::fflush(stdout);
  std::_Exit(kStoppedExitCode);
}

}  // namespace pc
