// The assembled PC: the machine core with its clock, the VGA and its BIOS,
// the system BIOS, DOS and the EMS and mouse drivers, wired in the order a
// PC starts them (BIOS vectors first, then DOS, then the drivers).
#pragma once

#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#if DOSPC_HAVE_VGA  // temporary: until every device library is in the tree
#include "platform/vga/vga.h"
#include "platform/vga/video_bios.h"
#endif
#if DOSPC_HAVE_BIOS
#include "platform/bios/bios.h"
#endif
#if DOSPC_HAVE_DRIVERS
#include "platform/drivers/ems.h"
#include "platform/drivers/mouse.h"
#endif

namespace pc {

struct PcConfig {
  bool real_time = false;  // RealClock (window) or VirtualClock (headless)
  DosConfig dos;
#if DOSPC_HAVE_DRIVERS
  EmsConfig ems;
#endif
  bool mouse_present = true;
};

class Pc {
 public:
  explicit Pc(const PcConfig& config);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Machine& machine() { return *machine_; }
#if DOSPC_HAVE_VGA
  Vga& vga() { return *vga_; }
  VideoBios& video_bios() { return *video_bios_; }
#endif
#if DOSPC_HAVE_BIOS
  Bios& bios() { return *bios_; }
#endif
  Dos& dos() { return *dos_; }
#if DOSPC_HAVE_DRIVERS
  Ems& ems() { return *ems_; }
  Mouse& mouse() { return *mouse_; }
#endif

  // Runs a program file as the first program; returns its exit code. A file
  // that cannot be started is reported on the host's standard error and
  // gives a non-zero code (the DOS error code).
  int RunProgram(const std::string& program_file_host_path,
                 const std::string& command_tail);

 private:
  std::unique_ptr<Machine> machine_;
#if DOSPC_HAVE_VGA
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<VideoBios> video_bios_;
#endif
#if DOSPC_HAVE_BIOS
  std::unique_ptr<Bios> bios_;
#endif
  std::unique_ptr<Dos> dos_;
#if DOSPC_HAVE_DRIVERS
  std::unique_ptr<Ems> ems_;
  std::unique_ptr<Mouse> mouse_;
#endif
};

}  // namespace pc
