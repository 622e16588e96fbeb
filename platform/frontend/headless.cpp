// The headless front end: virtual machine time, scripted input, pictures
// and sound into files.
#include "platform/frontend/frontend.h"
#include "platform/frontend/report.h"
#include "platform/frontend/session.h"

namespace pc {

int RunHeadless(const FrontendOptions& options, PcConfig config, const ProgramRunner& run,
                SignalWatcher& signals) {
  RunSession session(options, /*unattended=*/true);
  if (!session.Prepare()) return kHostErrorExitCode;

  config.real_time = false;
  Pc pc(config);
  const DosTime& start = config.dos.start_time;
  pc.bios().SetTickCount(TicksForTimeOfDay(start.hour, start.minute, start.second, start.hundredths));
  pc.bios().SetMemorySize(config.dos.conventional_kib);
  signals.Watch(&pc.machine());
  session.Start(pc, nullptr, nullptr);

  int exit_code = run(pc);

  signals.Watch(nullptr);
  return session.Finish(exit_code);
}

}  // namespace pc
