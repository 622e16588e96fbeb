// The headless front end: virtual machine time, scripted input, pictures
// and sound into files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/frontend/frontend.h"
#include "platform/frontend/input_script.h"
#include "platform/frontend/recorders.h"
#include "platform/frontend/signals.h"

namespace pc {
namespace {

constexpr int kHostError = 2;
// Without --until, a run ends this long after the script's last event: a
// program waiting for input that no script gives would otherwise let
// machine time run on for ever.
constexpr Nanos kIdleLimit = 10 * 60 * kSecond;

// Asks the program to stop at a machine time, saying why when `reason` is
// given.
class StopAt final : public TimedDevice {
 public:
  StopAt(Machine& machine, Nanos at, const char* reason)
      : machine_(machine), at_(at), reason_(reason) {
    machine_.AttachTimed(this);
  }
  ~StopAt() override { machine_.DetachTimed(this); }
  Nanos NextEvent(Nanos) override { return done_ ? kNever : at_; }
  void Advance(Nanos now) override {
    if (done_ || now < at_) return;
    done_ = true;
    if (reason_) {
      std::fprintf(stderr, "dospc: stopping the program at %lld ms: %s\n",
                   (long long)(now / kMillisecond), reason_);
    }
    machine_.RequestStop();
  }

 private:
  Machine& machine_;
  Nanos at_;
  const char* reason_;
  bool done_ = false;
};

std::optional<std::string> ScriptText(const FrontendOptions& options) {
  std::string text;
  if (!options.input_file.empty()) {
    std::ifstream in(options.input_file);
    if (!in) {
      std::fprintf(stderr, "dospc: cannot read the input script %s\n", options.input_file.c_str());
      return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str() + "\n";
  }
  return text + options.keys;
}

}  // namespace

int RunHeadless(const FrontendOptions& options, PcConfig config, const ProgramRunner& run,
                SignalWatcher& signals) {
  std::optional<std::string> script_text = ScriptText(options);
  if (!script_text) return kHostError;
  ParsedScript script = ParseInputScript(*script_text);
  if (!script.error.empty()) {
    std::fprintf(stderr, "dospc: input script, %s\n", script.error.c_str());
    return kHostError;
  }
  bool want_shots = options.shots_all || !options.shot_times.empty();
  if (want_shots) {
    std::error_code error;
    std::filesystem::create_directories(options.shot_dir, error);
  }

  config.real_time = false;
  Pc pc(config);
  Machine& machine = pc.machine();
  const DosTime& start = config.dos.start_time;
  pc.bios().SetTickCount(TicksForTimeOfDay(start.hour, start.minute, start.second, start.hundredths));
  pc.bios().SetMemorySize(config.dos.conventional_kib);
  signals.Watch(&machine);

  Nanos last_event = script.events.empty() ? 0 : script.events.back().time;
  InputScript input(machine, pc.bios().keyboard(), &pc.mouse(), std::move(script.events));
  std::optional<ShotRecorder> shots;
  if (want_shots) {
    shots.emplace(options.shot_times, options.shots_all, options.shot_scale, options.shot_dir);
    pc.vga().SetFrameSink(&*shots);
  }
  SpeakerFanOut speaker;
  std::optional<SoundLog> sound_log;
  std::optional<WavRecorder> wav;
  if (!options.sound_log.empty()) speaker.Add(&sound_log.emplace(options.sound_log));
  if (!options.wav.empty()) speaker.Add(&wav.emplace(options.wav));
  if (!speaker.empty()) pc.bios().SetSpeakerSink(&speaker);
  std::optional<StopAt> until;
  if (options.until) {
    until.emplace(machine, *options.until, nullptr);
  } else {
    until.emplace(machine, last_event + kIdleLimit,
                  "ten minutes after the last scripted input (see --until)");
  }

  int exit_code = run(pc);

  Nanos end = machine.Now();
  signals.Watch(nullptr);
  pc.vga().SetFrameSink(nullptr);
  pc.bios().SetSpeakerSink(nullptr);
  if (shots) shots->Finish(end);
  if (wav) {
    std::string error = wav->Finish(end);
    if (!error.empty()) std::fprintf(stderr, "dospc: %s\n", error.c_str());
  }
  return exit_code;
}

}  // namespace pc
