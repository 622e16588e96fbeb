// The host commands' command line on arbitrary argument vectors: the first
// input byte picks dospc (the program file comes first) or a named
// command, the rest splits at NUL bytes into the arguments. A command line
// is refused with a message, or gives values inside the ranges the options
// allow, options only before the program's arguments, and a machine
// configuration the PC can be built from; its --keys read as an input
// script. No machine is started.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/frontend/input_script.h"
#include "platform/frontend/options.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<std::string> SplitArgs(const uint8_t* data, size_t size) {
  std::vector<std::string> args(size == 0 ? 0 : 1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += char(data[i]);
  }
  return args;
}

bool IsTime(pc::Nanos t) { return t >= 0 && t <= pc::kLatestMachineTimeMs * pc::kMillisecond; }

void CheckValues(const pc::CommandLine& c) {
  const pc::FrontendOptions& f = c.frontend;
  const pc::MachineOptions& m = c.machine;
  for (pc::Nanos t : f.shot_times) Check(IsTime(t));
  Check(!f.until || IsTime(*f.until));
  Check(f.shot_scale >= 0 && f.shot_scale <= 16);
  Check(m.ems_pages >= 1 && m.ems_pages <= 2048);
  Check(m.memory_kib >= 64 && m.memory_kib <= 640);
  const pc::PcConfig config = pc::MakePcConfig(m);
  Check(config.ems.pages == m.ems_pages && config.dos.conventional_kib == m.memory_kib);
  Check(config.processor.clock_khz >= 1'000 && config.processor.clock_khz <= 4'000'000);
}

// The options end where the program file or the program's arguments begin:
// those are the last arguments as given.
void CheckSplit(const std::vector<std::string>& args, const pc::CommandLine& c, bool program_file_first) {
  const size_t own = c.program_args.size() + (program_file_first && !c.help ? 1 : 0);
  Check(own <= args.size());
  const size_t options = args.size() - own;
  for (size_t i = 0; i < c.program_args.size(); ++i) Check(c.program_args[i] == args[args.size() - c.program_args.size() + i]);
  if (own > c.program_args.size()) Check(c.program_file == args[options]);
  for (size_t i = 0; i < options; ++i) Check(args[i].rfind("--", 0) == 0 || args[i] == "-h");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool program_file_first = data[0] & 1;
  const std::vector<std::string> args = SplitArgs(data + 1, size - 1);
  const pc::ParseResult parsed = pc::ParseCommandLine(args, program_file_first);
  if (!parsed.command_line) {
    Check(!parsed.error.empty());
    return 0;
  }
  const pc::CommandLine& c = *parsed.command_line;
  CheckValues(c);
  CheckSplit(args, c, program_file_first);
  pc::ParseInputScript(c.frontend.keys);
  return 0;
}
