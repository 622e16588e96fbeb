// How a running program leaves the stack of host calls it runs on. Both are
// thrown from inside a DOS or machine call and caught by the run time's
// RunProgram (and, as a last resort, by the program loader); they are not
// std::exception so that a program's own catch clauses let them pass.
#pragma once

#include <cstdint>

namespace pc {

// DOS function 4Ch (and interrupt 20h): the program ends with an exit code.
struct ProgramTermination {
  uint8_t exit_code = 0;
};

// A stop request of the machine (window closed, SIGINT, SIGTERM) reached the
// running program at a delivery point.
struct StopRequest {};

// The exit code of a program ended by a stop request.
inline constexpr uint8_t kStoppedExitCode = 255;

// The exit code (and run-time error number) of a program that a C++
// exception not meant for the machine ended.
inline constexpr uint8_t kUnexpectedExceptionExitCode = 217;

}  // namespace pc
