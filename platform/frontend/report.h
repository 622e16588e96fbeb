// Messages of the host command to its user: one line on standard error,
// headed by the command's own name ("novapeek: ..."), whichever part of the
// front end speaks; and the exit code that goes with the command's own
// failures.
#pragma once

#include <string>

namespace pc {

// The exit code of a command that could not do what it was asked: wrong
// options, a bad input script, a missing program file or directory, no
// window, a recording that could not be written.
inline constexpr int kHostErrorExitCode = 2;

// The name the lines start with; "dospc" until set.
void SetCommandName(std::string name);
const std::string& CommandName();

// Writes "<command>: <printf-formatted text>\n" to standard error.
[[gnu::format(printf, 1, 2)]] void Report(const char* format, ...);

}  // namespace pc
