#include "platform/frontend/frontend.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/frontend/report.h"

namespace pc {
namespace {

// A display named in the environment is one the user means to see the
// program on: if no window opens there, the window front end says so.
bool DisplayNamed() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

}  // namespace

FrontendKind ChooseFrontend(FrontendKind requested) {
  if (requested != FrontendKind::kAuto) return requested;
  if (const char* env = std::getenv("DOSPC_FRONTEND")) {
    if (std::strcmp(env, "window") == 0) return FrontendKind::kWindow;
    if (std::strcmp(env, "headless") == 0) return FrontendKind::kHeadless;
  }
  return DisplayNamed() ? FrontendKind::kWindow : FrontendKind::kHeadless;
}

PcConfig MakePcConfig(const MachineOptions& options) {
  PcConfig config;
  using Ems = MachineOptions::Ems;
  switch (options.ems) {
    case Ems::kNone:
      config.ems.mode = EmsConfig::Mode::kAbsent;
      break;
    case Ems::kFailAlloc:
      config.ems.mode = EmsConfig::Mode::kAllocationFails;
      break;
    case Ems::kFirstPair:
      config.ems.mode = EmsConfig::Mode::kMapsFirstPairOnly;
      break;
    case Ems::kPresent:
      config.ems.mode = EmsConfig::Mode::kPresent;
      break;
  }
  config.ems.pages = uint16_t(options.ems_pages);
  config.mouse_present = options.mouse;
  config.dos.conventional_kib = uint16_t(options.memory_kib);
  config.dos.start_directory = options.dir;
  config.processor.kind = options.cpu;
  config.processor.clock_khz = options.cpu_khz.value_or(DefaultClockKhz(options.cpu));
  return config;
}

// The signal watcher comes first, so that every thread started later
// (SDL's among them) leaves the two signals to it.
int RunUnderFrontend(const FrontendOptions& options, const PcConfig& config,
                     const ProgramRunner& run) {
  SetCommandName(options.title);
  const std::string& dir = config.dos.start_directory;
  if (std::error_code error; !dir.empty() && !std::filesystem::is_directory(dir, error)) {
    Report("--dir=%s is not a directory", dir.c_str());
    return kHostErrorExitCode;
  }
  SignalWatcher signals;
  if (ChooseFrontend(options.kind) == FrontendKind::kWindow) {
    return RunWindow(options, config, run, signals);
  }
  return RunHeadless(options, config, run, signals);
}

}  // namespace pc
