#include "platform/dos/program_crash.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <mutex>

namespace pc {
namespace {

// Plain data, constant-initialised: the signal handler reads it without any
// set-up of its own.
thread_local ProgramCrashWatch::Watched t_watched;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previous_actions[std::size(kFatalSignals)];

// A fault this close below (or just above) the lowest address of the
// thread's stack is the stack running out.
constexpr uintptr_t kStackEndBelow = uintptr_t{1} << 20;
constexpr uintptr_t kStackEndAbove = uintptr_t{64} << 10;

// A line built and written with async-signal-safe calls only.
class Line {
 public:
  Line& Add(const char* text) {
    while (*text != '\0' && used_ < sizeof text_) text_[used_++] = *text++;
    return *this;
  }
  Line& Decimal(unsigned value) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = char('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0 && used_ < sizeof text_) text_[used_++] = digits[--count];
    return *this;
  }
  Line& Hex(uintptr_t value, int width) {
    for (int shift = (width - 1) * 4; shift >= 0 && used_ < sizeof text_; shift -= 4) {
      text_[used_++] = "0123456789ABCDEF"[(value >> shift) & 0xF];
    }
    return *this;
  }
  void WriteToStandardError() const {
    size_t done = 0;
    while (done < used_) {
      ssize_t n = write(STDERR_FILENO, text_ + done, used_ - done);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

 private:
  char text_[256];
  size_t used_ = 0;
};

struct Cause {
  int exit_code;
  const char* what;
};

bool AtStackEnd(uintptr_t address, uintptr_t stack_low) {
  return stack_low != 0 && address + kStackEndBelow >= stack_low &&
         address < stack_low + kStackEndAbove;
}

Cause CauseOf(int signal, const siginfo_t& info, const ProgramCrashWatch::Watched& watched) {
  switch (signal) {
    case SIGFPE:
      return {kExitDivisionByZero, "division by zero"};
    case SIGABRT:
      return {kExitAbnormalTermination, "abnormal program termination (abort)"};
    case SIGILL:
      return {kExitProtectionFault, "general protection fault (illegal instruction)"};
    case SIGBUS:
      return {kExitProtectionFault, "general protection fault (bus error)"};
    default:
      if (AtStackEnd(reinterpret_cast<uintptr_t>(info.si_addr), watched.stack_low)) {
        return {kExitStackOverflow, "stack overflow"};
      }
      return {kExitProtectionFault, "general protection fault (segmentation fault)"};
  }
}

uintptr_t FaultingInstruction(const void* context) {
  const auto* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return uintptr_t(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return uintptr_t(machine->uc_mcontext.pc);
#else
  (void)machine;
  return 0;
#endif
}

// Not a program's crash: whoever handled the signal before has it. A fault
// comes again when the handler returns; a sent signal is sent again.
void PassOn(int signal, const siginfo_t& info) {
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i] == signal) sigaction(signal, &previous_actions[i], nullptr);
  }
  if (info.si_code <= 0) raise(signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  const ProgramCrashWatch::Watched& watched = t_watched;
  if (!watched.active) return PassOn(signal, *info);
  Cause cause = CauseOf(signal, *info, watched);
  Line line;
  line.Add(watched.name).Add(" crashed: Runtime error ").Decimal(unsigned(cause.exit_code));
  uintptr_t at = FaultingInstruction(context);
  if (signal != SIGABRT && at >= watched.extent.begin && at < watched.extent.end) {
    line.Add(" at ").Hex(at - watched.extent.begin, 8);
  }
  line.Add(": ").Add(cause.what).Add("\n").WriteToStandardError();
  _exit(cause.exit_code);
}

// exit() from the program's thread: the host below it can never resume, so
// the process ends here, with the program's status, before the host's own
// objects are torn down under its other threads.
void OnProcessExit(int status, void*) {
  const ProgramCrashWatch::Watched& watched = t_watched;
  if (!watched.active) return;
  Line line;
  line.Add(watched.name).Add(" ended the process through exit(").Decimal(unsigned(status) & 0xFF);
  line.Add(") without returning to DOS\n").WriteToStandardError();
  std::fflush(nullptr);
  _exit(status);
}

void OnQuickExit() {
  const ProgramCrashWatch::Watched& watched = t_watched;
  if (!watched.active) return;
  Line line;
  line.Add(watched.name).Add(" ended the process through quick_exit() without returning to DOS\n");
  line.WriteToStandardError();
}

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
      sigaction(kFatalSignals[i], &action, &previous_actions[i]);
    }
    on_exit(OnProcessExit, nullptr);
    at_quick_exit(OnQuickExit);
  });
}

// The stack the handler runs on, since the thread's own may be what ran
// out. One per thread that runs programs, unless the thread has one already
// (a sanitizer's); released when the thread ends.
class AlternateStack {
 public:
  AlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    void* memory = mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t ours{};
    ours.ss_sp = memory;
    ours.ss_size = kSize;
    if (sigaltstack(&ours, nullptr) != 0) {
      munmap(memory, kSize);
      return;
    }
    memory_ = memory;
  }
  ~AlternateStack() {
    if (memory_ == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory_, kSize);
  }
  AlternateStack(const AlternateStack&) = delete;
  AlternateStack& operator=(const AlternateStack&) = delete;

 private:
  static constexpr size_t kSize = size_t{256} << 10;
  void* memory_ = nullptr;
};

uintptr_t LowestStackAddress() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  return reinterpret_cast<uintptr_t>(low);
}

}  // namespace

ProgramCrashWatch::ProgramCrashWatch(std::string_view dos_name,
                                     const ProgramModule& module)
    : enclosing_(t_watched) {
  InstallHandlers();
  static thread_local AlternateStack alternate_stack;
  static thread_local uintptr_t stack_low = LowestStackAddress();
  size_t cut = dos_name.find_last_of("\\/:");
  std::string_view name =
      cut == std::string_view::npos ? dos_name : dos_name.substr(cut + 1);
  Watched watched;
  for (size_t i = 0; i < name.size() && i + 1 < sizeof watched.name; ++i) {
    watched.name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  }
  watched.extent = module.extent();
  watched.stack_low = stack_low;
  watched.active = true;
  t_watched = watched;
}

ProgramCrashWatch::~ProgramCrashWatch() { t_watched = enclosing_; }

}  // namespace pc
