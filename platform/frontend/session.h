// What both front ends take from the command line for a run, beside their
// own screen and sound: the input script and the stop time, as timed
// devices of the machine, and the recordings (screenshots, sound log, WAV
// file).
#pragma once

#include <optional>

#include "platform/frontend/input_script.h"
#include "platform/frontend/options.h"
#include "platform/frontend/recorders.h"
#include "platform/pc/pc.h"

namespace pc {

class StopAt;

class RunSession {
 public:
  // `unattended`: no user can end the run (headless), so without --until
  // it is stopped ten minutes of machine time after the script's last
  // event, as a program waiting for input that no script gives would
  // otherwise run on for ever.
  RunSession(const FrontendOptions& options, bool unattended);
  ~RunSession();

  // Reads the script and creates the recordings' files; false (after a
  // message) when either fails: the program is then not started.
  bool Prepare();
  // Connects the script, the stop time and the recordings to the PC, beside
  // the front end's own screen and speaker (either may be null).
  void Start(Pc& pc, FrameSink* screen, SpeakerSink* speaker);
  // After the program's end: disconnects from the PC and completes the
  // recordings. Gives the command's exit code: the program's own, or
  // kHostErrorExitCode when a recording could not be written.
  int Finish(int program_exit_code);

 private:
  const FrontendOptions& options_;
  bool unattended_;
  ParsedScript script_;
  Recordings recordings_;
  FrameFanOut frames_;
  SpeakerFanOut speaker_;
  Pc* pc_ = nullptr;
  std::optional<InputScript> input_;
  std::unique_ptr<StopAt> stop_;
};

}  // namespace pc
