/*
 * Carries one run from its options to its exit code. Prepare parses the input script and opens the
 * recordings, Start attaches them to the PC with a stop time, and Finish detaches and completes
 * them; they must be called in that order. The options are held by reference and must outlive the
 * session.
 */
#include "platform/frontend/session.h"

#include "platform/frontend/report.h"

namespace pc {

constexpr Nanos kIdleLimit = 10 * 60 * kSecond;

// Asks the program to stop at a machine time, saying why when `reason` is
// given.
class StopAt final : public TimedDevice {
 public:
  StopAt(Machine& machine, Nanos at, const char* reason)
      : machine_(machine), at_(at), reason_(reason) {
    // The machine keeps this pointer until the destructor detaches it, so the object must not
    // move.
    machine_.AttachTimed(this);
  }
  ~StopAt() override { machine_.DetachTimed(this); }
  Nanos NextEvent(Nanos) override { return done_ ? kNever : at_; }
  void Advance(Nanos now) override {
    // done_ limits the message and the stop request to one.
    if (done_ || now < at_) return;
    done_ = true;
    if (reason_) {
      Report("stopping the program at %lld ms: %s", (long long)(now / kMillisecond), reason_);
    }
    machine_.RequestStop();
  }

 private:
  Machine& machine_;
  Nanos at_;
  const char* reason_;
  bool done_ = false;
};

RunSession::RunSession(const FrontendOptions& options, bool unattended)
    : options_(options), unattended_(unattended) {}

// Defined here because the unique_ptr needs the complete StopAt to delete it.
RunSession::~RunSession() = default;

bool RunSession::Prepare() {
  std::string text;
  if (!options_.input_file.empty()) {
    std::string error;
    text = ReadScriptFile(options_.input_file, error);
    if (!error.empty()) {
      Report("%s", error.c_str());
      return false;
    }
    // Keeps the first of options_.keys from joining the file's last line.
    text += "\n";
  }
  script_ = ParseInputScript(text + options_.keys);
  if (!script_.error.empty()) {
    Report("input script, %s", script_.error.c_str());
    return false;
  }
  return recordings_.Open(options_);
}

void RunSession::Start(Pc& pc, FrameSink* screen, SpeakerSink* speaker) {
  pc_ = &pc;
  Machine& machine = pc.machine();
  // Must be read before the events are moved out below.
  Nanos last_event = script_.events.empty() ? 0 : script_.events.back().time;
  input_.emplace(machine, pc.bios().keyboard(), &pc.mouse(), std::move(script_.events));
  if (options_.until) {
    stop_ = std::make_unique<StopAt>(machine, *options_.until, nullptr);
  } else if (unattended_) {
    // With the last event at 30 s the program stops at 630 s; without events, at 600 s.
    stop_ = std::make_unique<StopAt>(machine, last_event + kIdleLimit,
                                     "ten minutes after the last scripted input (see --until)");
  }
  // The adapter builds pictures only for a sink, so none is set when
  // nothing looks at them.
  if (screen) frames_.Add(screen);
  if (FrameSink* shots = recordings_.frames()) frames_.Add(shots);
  if (!frames_.empty()) pc.vga().SetFrameSink(&frames_);
  if (speaker) speaker_.Add(speaker);
  recordings_.AddSpeakerSinksTo(speaker_);
  if (!speaker_.empty()) pc.bios().SetSpeakerSink(&speaker_);
}

int RunSession::Finish(int program_exit_code) {
  Nanos end = pc_->machine().Now();
  // The sinks go first, so that no frame or change reaches a recorder whose file is closed.
  pc_->vga().SetFrameSink(nullptr);
  pc_->bios().SetSpeakerSink(nullptr);
  stop_.reset();
  input_.reset();
  return recordings_.Finish(end) ? program_exit_code : kHostErrorExitCode;
}

}  // namespace pc
