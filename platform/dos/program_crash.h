// What the user reads when a program file ends the host process without
// returning to DOS. A program file is native code: a fault in it (a stray
// pointer, a stack overflow, a division by zero), abort() or exit() would
// otherwise end the process with no word. While a program file runs on a
// thread, such an end writes one line to the host's standard error that
// names the program file and what happened, as the machine's run time
// reports a run-time error ("TCRASH.EXE crashed: Runtime error 216 at
// 00001139: general protection fault (segmentation fault)"; the address is
// the offset into the program file when the fault lies in its code), and the
// process ends at once with the run-time error's number as exit code.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/program_module.h"

namespace pc {

// Exit codes of the host process for a program file that crashed.
inline constexpr int kExitDivisionByZero = 200;    // SIGFPE
inline constexpr int kExitStackOverflow = 202;     // a fault at the stack's end
inline constexpr int kExitProtectionFault = 216;   // SIGSEGV, SIGBUS, SIGILL
inline constexpr int kExitAbnormalTermination = 227;  // abort(), a failed assert

// Watches the calling thread while it runs the program file `dos_name` from
// `module`; the watch of an enclosing program (a parent that executed this
// one) comes back when this one ends. exit() and quick_exit() called by the
// program are reported too ("... ended the process through exit(3) without
// returning to DOS"); exit() keeps its status.
class ProgramCrashWatch {
 public:
  ProgramCrashWatch(std::string_view dos_name, const ProgramModule& module);
  ~ProgramCrashWatch();
  ProgramCrashWatch(const ProgramCrashWatch&) = delete;
  ProgramCrashWatch& operator=(const ProgramCrashWatch&) = delete;

  // What a thread's watch knows; read by the signal handler, so plain data.
  struct Watched {
    bool active = false;
    char name[16] = {};  // the program file's name, without its directory
    ProgramModule::Extent extent;
    uintptr_t stack_low = 0;  // the lowest address of the thread's stack
  };

 private:
  Watched enclosing_;
};

}  // namespace pc
