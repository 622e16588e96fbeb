/*
 * Builds the emulated machine part by part and runs one program file on it. The machine has to
 * exist first, since the constructor of each other part takes a reference to it, and the video
 * BIOS also needs the finished VGA. RunProgram passes the path and command tail to DOS and folds
 * the outcome into one integer.
 */
#include "platform/pc/pc.h"

#include <cstdio>

namespace pc {
namespace {

std::unique_ptr<Clock> MakeClock(bool real_time) {
  if (real_time) return std::make_unique<RealClock>();
  return std::make_unique<VirtualClock>();
}

}  // namespace

Pc::Pc(const PcConfig& config)
    : machine_(std::make_unique<Machine>(MakeClock(config.real_time))) {
  machine_->SetProcessor(config.processor);
  vga_ = std::make_unique<Vga>(*machine_);
  video_bios_ = std::make_unique<VideoBios>(*machine_, *vga_);
  bios_ = std::make_unique<Bios>(*machine_);
  bios_->SetMemorySize(config.dos.conventional_kib);
  dos_ = std::make_unique<Dos>(*machine_, config.dos);
  ems_ = std::make_unique<Ems>(*machine_, config.ems);
  mouse_ = std::make_unique<Mouse>(*machine_, config.mouse_present);
}

int Pc::RunProgram(const std::string& program_file_host_path,
                   const std::string& command_tail) {
  Dos::RunResult result =
      dos_->RunProgramFile(program_file_host_path, command_tail);
  // The program that used the mouse is gone: the window lets the host
  // pointer go.
  mouse_->ForgetReset();
  // A failed start and a program's own exit share the return value: 2 may be either, and the
  // message on standard error tells them apart.
  if (result.error != 0) {
    std::fprintf(stderr, "dospc: cannot start %s: %s (DOS error %u)\n",
                 program_file_host_path.c_str(), dos_->load_failure().c_str(),
                 unsigned{result.error});
    return result.error;
  }
  return result.exit_code;
}

}  // namespace pc
