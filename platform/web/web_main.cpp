// The page's front end, machine side. main() runs on a worker thread
// (the module is built to proxy main to a thread), so the programs' busy
// waits block only that thread: with a real clock the machine sleeps in its
// waits as in the window front end, and the page's own thread stays free
// for drawing, keys and sound. The page's script calls the exported
// functions below from its thread; they meet the machine through the same
// thread-safe entries the window front end uses (KeyboardInput, Mouse) and
// through the frame and sound hand-overs here, each under its own mutex.
//
// Arguments (from the page): the program file, its command tail, then
//   --script=TEXT   scripted input on a virtual clock (as the headless
//                   front end's --keys), for repeatable runs
//   --shot=MS       with a script: keep the picture shown at this machine
//                   time and stop the machine right after it
//   --real-time     play the script on the real clock instead (for
//                   measuring the page's speed)
//   --cpu=CLASS --cpu-mhz=N   the processor, as on the command line
#include <emscripten/emscripten.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend/input_script.h"
#include "platform/frontend/sdl_keymap.h"
#include "platform/frontend/speaker_synth.h"
#include "platform/pc/pc.h"

namespace pc {
namespace {

constexpr const char* kDiskDirectory = "/data";

// The latest picture, as the canvas takes it (RGBA bytes). In a scripted
// run only pictures shown at or before the shot time are taken.
class FrameStore final : public FrameSink {
 public:
  void LimitTo(Nanos latest) { latest_ = latest; }

  void OnFrame(const Frame& frame) override {
    if (latest_ && frame.time > *latest_) return;
    if (frame.pixels == last_pixels_ && frame.width == width_) return;
    last_pixels_ = frame.pixels;
    std::lock_guard lock(mutex_);
    width_ = frame.width;
    height_ = frame.height;
    shown_time_ = frame.time;
    rgba_.resize(frame.pixels.size() * 4);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
      uint32_t p = frame.pixels[i];
      rgba_[4 * i + 0] = uint8_t(p >> 16);
      rgba_[4 * i + 1] = uint8_t(p >> 8);
      rgba_[4 * i + 2] = uint8_t(p);
      rgba_[4 * i + 3] = 0xFF;
    }
    ++serial_;
  }

  // Copies the latest picture for the page's thread; its serial number
  // tells the page whether anything changed.
  uint32_t Take() {
    std::lock_guard lock(mutex_);
    taken_ = rgba_;
    taken_width_ = width_;
    taken_height_ = height_;
    taken_time_ = shown_time_;
    return serial_;
  }
  uint32_t serial() {
    std::lock_guard lock(mutex_);
    return serial_;
  }
  const uint8_t* taken() const { return taken_.data(); }
  int taken_width() const { return taken_width_; }
  int taken_height() const { return taken_height_; }
  Nanos taken_time() const { return taken_time_; }

 private:
  std::optional<Nanos> latest_;
  std::vector<uint32_t> last_pixels_;  // program thread only
  std::mutex mutex_;
  std::vector<uint8_t> rgba_;
  int width_ = 0, height_ = 0;
  Nanos shown_time_ = 0;
  uint32_t serial_ = 0;
  // The page thread's copy.
  std::vector<uint8_t> taken_;
  int taken_width_ = 0, taken_height_ = 0;
  Nanos taken_time_ = 0;
};

// The speaker for WebAudio, a little further behind the machine clock than
// the window's sound device, as the page asks for larger buffers.
class WebSpeaker final : public SpeakerSink {
 public:
  static constexpr Nanos kLatency = 90 * kMillisecond;
  static constexpr Nanos kResyncLimit = 80 * kMillisecond;

  void OnSpeaker(const SpeakerChange& change) override { feed_.Queue(change); }

  void Start(int sample_rate) { feed_.Start(sample_rate); }

  const float* Render(Machine& machine, int count) {
    samples_.clear();
    out_.assign(size_t(count), 0.0f);
    if (!feed_.Started()) return out_.data();
    feed_.Render(machine.Now(), count, samples_);
    for (size_t i = 0; i < samples_.size() && i < out_.size(); ++i) {
      out_[i] = float(samples_[i]) / 32768.0f;
    }
    ++buffers_;
    return out_.data();
  }
  int buffers() const { return buffers_; }

 private:
  SpeakerFeed feed_{kLatency, kResyncLimit};
  std::vector<int16_t> samples_;
  std::vector<float> out_;
  int buffers_ = 0;
};

// Stops the machine just after a machine time.
class StopAfter final : public TimedDevice {
 public:
  StopAfter(Machine& machine, Nanos at) : machine_(machine), at_(at) { machine_.AttachTimed(this); }
  ~StopAfter() override { machine_.DetachTimed(this); }
  Nanos NextEvent(Nanos) override { return done_ ? kNever : at_; }
  void Advance(Nanos now) override {
    if (done_ || now < at_) return;
    done_ = true;
    machine_.RequestStop();
  }

 private:
  Machine& machine_;
  Nanos at_;
  bool done_ = false;
};

struct PageOptions {
  std::string program;
  std::string tail;
  std::optional<std::string> script;
  std::optional<Nanos> shot;
  bool real_time = false;
  ProcessorKind cpu = ProcessorKind::k486;
  std::optional<uint32_t> cpu_khz;
};

std::optional<ProcessorKind> ParseCpu(const std::string& name) {
  if (name == "8086") return ProcessorKind::k8086;
  if (name == "286") return ProcessorKind::k286;
  if (name == "386") return ProcessorKind::k386;
  if (name == "486") return ProcessorKind::k486;
  return std::nullopt;
}

std::optional<long long> ParseWhole(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stoll(text);
}

std::optional<PageOptions> ParseArguments(int argc, char** argv, std::string& error) {
  if (argc < 2) {
    error = "no program named";
    return std::nullopt;
  }
  PageOptions options;
  options.program = argv[1];
  if (argc > 2) options.tail = argv[2];
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    auto value_of = [&](const char* name) -> std::optional<std::string> {
      std::string prefix = std::string(name) + "=";
      if (arg.rfind(prefix, 0) != 0) return std::nullopt;
      return arg.substr(prefix.size());
    };
    if (auto v = value_of("--script")) {
      options.script = *v;
    } else if (auto v = value_of("--shot")) {
      auto ms = ParseWhole(*v);
      if (!ms) return error = "--shot takes milliseconds", std::nullopt;
      options.shot = *ms * kMillisecond;
    } else if (arg == "--real-time") {
      options.real_time = true;
    } else if (auto v = value_of("--cpu")) {
      auto kind = ParseCpu(*v);
      if (!kind) return error = "--cpu takes 8086, 286, 386 or 486", std::nullopt;
      options.cpu = *kind;
    } else if (auto v = value_of("--cpu-mhz")) {
      auto mhz = ParseWhole(*v);
      if (!mhz || *mhz < 1 || *mhz > 1000) return error = "--cpu-mhz takes 1..1000", std::nullopt;
      options.cpu_khz = uint32_t(*mhz * 1000);
    } else {
      error = "unknown argument " + arg;
      return std::nullopt;
    }
  }
  if (options.shot && !options.script) options.script = "";
  return options;
}

FrameStore frames;
WebSpeaker speaker;
std::atomic<Pc*> running_pc{nullptr};
// 0 while the program runs; then its exit code + 1 (so that 0 means "not
// yet"), or -1 when the page's arguments were wrong.
std::atomic<int> finished{0};

int RunPage(const PageOptions& options) {
  PcConfig config;
  config.processor.kind = options.cpu;
  config.processor.clock_khz = options.cpu_khz.value_or(DefaultClockKhz(options.cpu));
  config.dos.start_directory = kDiskDirectory;
  config.real_time = !options.script || options.real_time;
  std::vector<ScriptEvent> events;
  if (options.script) {
    ParsedScript parsed = ParseInputScript(*options.script);
    if (!parsed.error.empty()) {
      std::fprintf(stderr, "dospc: input script, %s\n", parsed.error.c_str());
      return -1;
    }
    events = std::move(parsed.events);
  }
  Pc pc(config);
  if (!config.real_time) {
    const DosTime& start = config.dos.start_time;
    pc.bios().SetTickCount(
        TicksForTimeOfDay(start.hour, start.minute, start.second, start.hundredths));
  }
  pc.bios().SetMemorySize(config.dos.conventional_kib);
  std::optional<InputScript> input;
  if (options.script) input.emplace(pc.machine(), pc.bios().keyboard(), &pc.mouse(), std::move(events));
  std::optional<StopAfter> stop;
  if (options.shot) {
    frames.LimitTo(*options.shot);
    stop.emplace(pc.machine(), *options.shot + 1);
  }
  pc.vga().SetFrameSink(&frames);
  pc.bios().SetSpeakerSink(&speaker);
  running_pc.store(&pc);
  int exit_code = pc.RunProgram(std::string(kDiskDirectory) + "/" + options.program, options.tail);
  running_pc.store(nullptr);
  pc.vga().SetFrameSink(nullptr);
  pc.bios().SetSpeakerSink(nullptr);
  return exit_code;
}

}  // namespace
}  // namespace pc

using pc::running_pc;

extern "C" {

EMSCRIPTEN_KEEPALIVE int web_finished() { return pc::finished.load(); }

EMSCRIPTEN_KEEPALIVE uint32_t web_frame_serial() { return pc::frames.serial(); }
EMSCRIPTEN_KEEPALIVE uint32_t web_take_frame() { return pc::frames.Take(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_frame_pixels() { return pc::frames.taken(); }
EMSCRIPTEN_KEEPALIVE int web_frame_width() { return pc::frames.taken_width(); }
EMSCRIPTEN_KEEPALIVE int web_frame_height() { return pc::frames.taken_height(); }
EMSCRIPTEN_KEEPALIVE double web_frame_time_ms() {
  return double(pc::frames.taken_time()) / double(pc::kMillisecond);
}

// The PC key at a physical key position (a USB HID usage, as the page maps
// KeyboardEvent.code), as its set-1 code with E0h keys in the high byte;
// 0 for a key the PC keyboard has not.
EMSCRIPTEN_KEEPALIVE int web_scan_code(int usage) {
  std::optional<pc::ScanKey> key = pc::ScanKeyForSdl(SDL_Scancode(usage));
  return key ? int(*key) : 0;
}

EMSCRIPTEN_KEEPALIVE int web_key(int usage, int down) {
  std::optional<pc::ScanKey> key = pc::ScanKeyForSdl(SDL_Scancode(usage));
  pc::Pc* machine = running_pc.load();
  if (!key || machine == nullptr) return key ? int(*key) : 0;
  pc::KeyboardInput& keyboard = machine->bios().keyboard();
  down ? keyboard.Press(*key) : keyboard.Release(*key);
  return int(*key);
}

EMSCRIPTEN_KEEPALIVE void web_release_keys() {
  if (pc::Pc* machine = running_pc.load()) machine->bios().keyboard().ReleaseAll();
}

EMSCRIPTEN_KEEPALIVE int web_mouse_wanted() {
  pc::Pc* machine = running_pc.load();
  return machine != nullptr && machine->mouse().ProgramHasReset();
}
EMSCRIPTEN_KEEPALIVE void web_mouse_move(int dx, int dy) {
  if (pc::Pc* machine = running_pc.load()) machine->mouse().Move(dx, dy);
}
EMSCRIPTEN_KEEPALIVE void web_mouse_buttons(int buttons) {
  if (pc::Pc* machine = running_pc.load()) machine->mouse().SetButtons(uint8_t(buttons));
}

EMSCRIPTEN_KEEPALIVE void web_audio_start(int sample_rate) { pc::speaker.Start(sample_rate); }
// The next `count` samples in [-1, 1]; silence while no program runs.
EMSCRIPTEN_KEEPALIVE const float* web_audio_render(int count) {
  static std::vector<float> silence;
  pc::Pc* machine = running_pc.load();
  if (machine == nullptr) return (silence.assign(size_t(count), 0.0f), silence.data());
  return pc::speaker.Render(machine->machine(), count);
}
EMSCRIPTEN_KEEPALIVE int web_audio_buffers() { return pc::speaker.buffers(); }

}  // extern "C"

int main(int argc, char** argv) {
  std::string error;
  std::optional<pc::PageOptions> options = pc::ParseArguments(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "dospc: %s\n", error.c_str());
    pc::finished.store(-1);
    return 2;
  }
  int exit_code = pc::RunPage(*options);
  pc::finished.store(exit_code < 0 ? -1 : exit_code + 1);
  return exit_code;
}
