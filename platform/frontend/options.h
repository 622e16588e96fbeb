// The command line of the host commands: front-end options and machine
// options, given before the program's own arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/machine/processor.h"
#include "platform/machine/registers.h"

namespace pc {

// The latest machine time a script event, --until or --shot may name:
// eleven and a half days, far beyond any run, and far enough from the range
// of machine time that times added to it cannot overflow.
inline constexpr long long kLatestMachineTimeMs = 1'000'000'000;

enum class FrontendKind { kAuto, kWindow, kHeadless };

struct FrontendOptions {
  FrontendKind kind = FrontendKind::kAuto;
  bool integer_scale_only = false;   // --scale=integer
  std::string input_file;            // --input=FILE
  std::string keys;                  // --keys="..."
  std::vector<Nanos> shot_times;     // --shot=MS[,MS...]
  bool shots_all = false;            // --shots=all
  int shot_scale = 0;                // --shot-scale=N: 0 = raw picture only
  std::string shot_dir = ".";        // --shot-dir=DIR
  std::string sound_log;             // --sound-log=FILE
  std::string wav;                   // --wav=FILE
  std::string gif;                   // --gif=FILE
  int gif_scale = 0;                 // --gif-scale=N: 0 = the frames as shown only
  Nanos gif_start = 0;               // --gif-start=MS
  Nanos gif_step = 0;                // --gif-step=MS: 0 = every change
  std::optional<Nanos> until;        // --until=MS
  std::string title = "dospc";       // the window's title (the command's name)
};

struct MachineOptions {
  enum class Ems { kPresent, kNone, kFailAlloc, kFirstPair };
  Ems ems = Ems::kPresent;
  int ems_pages = 64;          // --ems=PAGES
  bool mouse = true;           // --no-mouse
  int memory_kib = 640;        // --memory=KIB
  std::string dir;             // --dir=HOSTDIR
  ProcessorKind cpu = ProcessorKind::k486;  // --cpu=8086|286|386|486
  std::optional<uint32_t> cpu_khz;          // --cpu-mhz=N; else the class's usual rate
};

struct CommandLine {
  FrontendOptions frontend;
  MachineOptions machine;
  std::string program_file;               // dospc only: the first argument
  std::vector<std::string> program_args;  // the program's own arguments
  bool help = false;
};

struct ParseResult {
  std::optional<CommandLine> command_line;
  std::string error;  // set when command_line is empty
};

// `program_file_first`: the command takes the program file as its first
// argument after the options (dospc).
ParseResult ParseCommandLine(const std::vector<std::string>& args,
                             bool program_file_first);

// The DOS command tail for the program's arguments: a blank, then the
// arguments joined by blanks (empty without arguments).
std::string CommandTail(const std::vector<std::string>& args);

// The option summary printed by --help and after a wrong option.
std::string OptionsHelp();

}  // namespace pc
