// In WebAssembly a fault of program code is a trap that ends the whole
// module; there is no signal to catch and report. The watch is empty.
#include "platform/dos/program_crash.h"

namespace pc {

ProgramCrashWatch::ProgramCrashWatch(std::string_view, const ProgramModule&) {}
ProgramCrashWatch::~ProgramCrashWatch() = default;

}  // namespace pc

// The C library of the packaged emscripten has no quick_exit handlers; a
// page's module that ends the process ends the page's run as a whole, so
// there is nothing to run at that end.
extern "C" int at_quick_exit(void (*)(void)) { return 0; }
