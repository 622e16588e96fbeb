// The assembled PC: the machine core with its clock, the VGA and its BIOS,
// the system BIOS, DOS and the EMS and mouse drivers, wired in the order a
// PC starts them (BIOS vectors first, then DOS, then the drivers).
#pragma once

#include <memory>
#include <string>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/mouse.h"
#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "platform/vga/video_bios.h"

namespace pc {

struct PcConfig {
  bool real_time = false;  // RealClock (window) or VirtualClock (headless)
  Processor processor;     // what computation is charged for
  DosConfig dos;
  EmsConfig ems;
  bool mouse_present = true;
};

class Pc {
 public:
  explicit Pc(const PcConfig& config);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Machine& machine() { return *machine_; }
  Vga& vga() { return *vga_; }
  VideoBios& video_bios() { return *video_bios_; }
  Bios& bios() { return *bios_; }
  Dos& dos() { return *dos_; }
  Ems& ems() { return *ems_; }
  Mouse& mouse() { return *mouse_; }

  // Runs a program file as the first program; returns its exit code. A file
  // that cannot be started is reported on the host's standard error and
  // gives a non-zero code (the DOS error code).
  int RunProgram(const std::string& program_file_host_path,
                 const std::string& command_tail);

 private:
  // Declared in the order of arrival; they leave in reverse.
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<VideoBios> video_bios_;
  std::unique_ptr<Bios> bios_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Ems> ems_;
  std::unique_ptr<Mouse> mouse_;
};

}  // namespace pc
