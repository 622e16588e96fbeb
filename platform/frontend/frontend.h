// The two front ends of the emulated PC and what they share. A front end
// assembles the PC, connects its screen, speaker and input, runs the
// program and returns its exit code.
//
// Window: SDL2, real time, the program on its own thread.
// Headless: virtual time, input from a script, screenshots and sound to
// files; the same script gives the same files on every run.
#pragma once

#include <functional>

#include "platform/frontend/options.h"
#include "platform/frontend/signals.h"
#include "platform/pc/pc.h"

namespace pc {

// Runs the program on the assembled PC (on the program's thread).
using ProgramRunner = std::function<int(Pc&)>;

// The front end to use: the one asked for, else DOSPC_FRONTEND, else the
// window where the environment names a display (DISPLAY or
// WAYLAND_DISPLAY), else headless.
FrontendKind ChooseFrontend(FrontendKind requested);

// The PC for the machine options (clock chosen by the front end).
PcConfig MakePcConfig(const MachineOptions& options);

// Both watch `signals` for SIGINT and SIGTERM while the program runs.
int RunHeadless(const FrontendOptions& options, PcConfig config, const ProgramRunner& run,
                SignalWatcher& signals);
int RunWindow(const FrontendOptions& options, PcConfig config, const ProgramRunner& run,
              SignalWatcher& signals);

// Chooses the front end and runs the program under it.
int RunUnderFrontend(const FrontendOptions& options, const PcConfig& config,
                     const ProgramRunner& run);

}  // namespace pc
