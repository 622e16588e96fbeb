// The window front end: SDL2, machine time = real time. The program runs on
// its own thread; this (main) thread pumps the host events, shows the
// latest frame and never touches machine state: frames, speaker changes,
// keys and mouse motion cross between the threads through the
// thread-safe hand-overs below and the devices' own input entry points.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/frontend/frame_hand_over.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/report.h"
#include "platform/frontend/sdl_keymap.h"
#include "platform/frontend/session.h"
#include "platform/frontend/signals.h"
#include "platform/frontend/speaker_synth.h"
#include "platform/frontend/window_capture.h"
#include "platform/frontend/window_manager.h"
#include "platform/frontend/window_picture.h"
#include "platform/frontend/x_connection.h"

namespace pc {
namespace {

constexpr int kDefaultWidth = 960, kDefaultHeight = 720;
constexpr ScanKey kFullScreenKey = ScanKey::F11;   // host keys, not passed on
constexpr ScanKey kReleaseMouseKey = ScanKey::F12;

// How often the window thread looks at host input when no picture comes,
// on a video driver that cannot wait for its events.
constexpr std::chrono::milliseconds kInputPollInterval{10};
// The longest wait for host events on one that can: the mouse capture
// follows the program's use of the mouse driver within it.
constexpr int kLongestEventWaitMs = 250;

// The speaker through SDL audio, a steady 45 ms behind the machine clock.
// Through a long silence SDL's audio thread waits in the callback for the
// next change instead of asking for a buffer of silence about 94 times a
// second (SDL's own pause leaves the thread running at that rate).
class SpeakerAudio final : public SpeakerSink {
 public:
  static constexpr Nanos kLatency = 45 * kMillisecond;
  static constexpr Nanos kResyncLimit = 40 * kMillisecond;

  explicit SpeakerAudio(Machine& machine) : machine_(machine) {}
  ~SpeakerAudio() override { Close(); }

  bool Open() {
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = [](void* self, Uint8* stream, int len) {
      static_cast<SpeakerAudio*>(self)->Fill(reinterpret_cast<int16_t*>(stream), len / 2);
    };
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    feed_.Start(have.freq);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  // SDL's closing takes the lock that a waiting callback holds: the wait
  // is ended first.
  void Close() {
    feed_.Release();
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  void OnSpeaker(const SpeakerChange& change) override { feed_.Queue(change); }

 private:
  void Fill(int16_t* out, int count) {
    feed_.WaitForSound();
    samples_.clear();
    feed_.Render(machine_.Now(), count, samples_);
    std::copy(samples_.begin(), samples_.end(), out);
  }

  Machine& machine_;
  SDL_AudioDeviceID device_ = 0;
  SpeakerFeed feed_{kLatency, kResyncLimit};
  std::vector<int16_t> samples_;
};

class Window {
 public:
  Window(const FrontendOptions& options, Pc& pc) : options_(options), pc_(pc) {}
  ~Window() {
    // On a display that is gone SDL would wait for ever for the window's
    // end: what SDL made is left to the process's end.
    if (DisplayConnectionLost()) {
      (void)picture_.release();
      return;
    }
    picture_.reset();
    if (window_) SDL_DestroyWindow(window_);
  }

  bool Open(const std::string& title) {
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kDefaultWidth, kDefaultHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    WatchDisplayConnection(window_, [this] { pc_.machine().RequestStop(); });
    picture_ = OpenWindowPicture(window_, options_.integer_scale_only);
    return picture_ != nullptr;
  }

  // The screenshot and recording keys go there.
  void SetCapture(WindowCapture* capture) { capture_ = capture; }

  // Pumps events until the program thread reports its end (through
  // frames.Wake()).
  void Run(std::atomic<bool>& program_done, FrameHandOver& frames) {
    bool redraw = true;
    bool waits_for_events = DriverWaitsForEvents();
    if (waits_for_events) frames.OnArrival(PushWakeEvent);
    while (!program_done.load()) {
      SDL_Event event;
      bool have_event = false;
      if (DisplayConnectionLost()) {
        frames.WaitForFrame(kInputPollInterval);  // only the program's end is awaited
        continue;
      }
      if (waits_for_events) {
        // Host input wakes the thread at once, a new picture or the
        // program's end through the event the hand-over pushes.
        have_event = SDL_WaitEventTimeout(&event, kLongestEventWaitMs) == 1;
      } else {
        // SDL's own wait would poll every millisecond here.
        frames.WaitForFrame(kInputPollInterval);
      }
      if (have_event) redraw |= Handle(event);
      while (SDL_PollEvent(&event)) redraw |= Handle(event);
      bool fresh = frames.Take(frame_, changed_rows_);
      UpdateMouseCapture();
      if (frame_.pixels.empty() || !(redraw || fresh)) continue;
      picture_->Show(frame_, redraw ? nullptr : &changed_rows_);
      redraw = false;
    }
  }

 private:
  // Video drivers whose SDL_WaitEventTimeout sleeps until an event comes
  // and that another thread can wake with an event of its own.
  static bool DriverWaitsForEvents() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    for (const char* waits : {"x11", "wayland", "windows", "cocoa"}) {
      if (std::strcmp(driver, waits) == 0) return true;
    }
    return false;
  }

  static void PushWakeEvent() {
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  }

  // Returns true when the picture must be drawn again.
  bool Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        pc_.machine().RequestStop();
        return false;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        HandleKey(event.key);
        return false;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          pc_.bios().keyboard().ReleaseAll();
          pc_.mouse().SetButtons(0);
        }
        return true;
      case SDL_MOUSEMOTION:
        if (captured_) {
          pc_.mouse().Move(event.motion.xrel, event.motion.yrel);
          WakeProgram();
        }
        return false;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        HandleButton(event.button);
        WakeProgram();
        return false;
      default:
        return false;
    }
  }

  // A program waiting for the mouse polls its driver after each wake-up:
  // it sees the change at once rather than at its next timer tick.
  void WakeProgram() { pc_.machine().clock().Wake(); }

  // Keys go by physical position; the host's own repeats are dropped (the
  // emulated keyboard repeats by itself).
  void HandleKey(const SDL_KeyboardEvent& key) {
    std::optional<ScanKey> scan = ScanKeyForSdl(key.keysym.scancode);
    if (!scan || key.repeat) return;
    bool down = key.type == SDL_KEYDOWN;
    if (*scan == kFullScreenKey) {
      if (down) ToggleFullScreen();
      return;
    }
    if (*scan == kReleaseMouseKey) {
      if (down) released_by_user_ = true;
      return;
    }
    if (capture_ && capture_->HandleKey(*scan, down, (key.keysym.mod & KMOD_SHIFT) != 0)) return;
    if (down) {
      pc_.bios().keyboard().Press(*scan);
    } else {
      pc_.bios().keyboard().Release(*scan);
    }
  }

  void HandleButton(const SDL_MouseButtonEvent& button) {
    if (!captured_) {
      // A click into the window takes the mouse back for the program.
      if (button.type == SDL_MOUSEBUTTONDOWN) released_by_user_ = false;
      return;
    }
    uint8_t bit = button.button == SDL_BUTTON_LEFT    ? Mouse::kLeftButton
                  : button.button == SDL_BUTTON_RIGHT ? Mouse::kRightButton
                                                      : 0;
    buttons_ = button.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
    pc_.mouse().SetButtons(buttons_);
  }

  // Without a window manager the window covers the display by its own size
  // and place, and gets both back.
  void ToggleFullScreen() {
    if (own_full_screen_) {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
      own_full_screen_ = false;
    } else if (WindowManagerHandlesFullScreen(window_)) {
      bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      SDL_Rect display{};
      if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) != 0) return;
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
      own_full_screen_ = true;
    }
  }

  // The host pointer is captured while a program uses the mouse driver,
  // unless the user released it.
  void UpdateMouseCapture() {
    bool want = pc_.mouse().ProgramHasReset() && !released_by_user_;
    if (want == captured_) return;
    captured_ = want;
    SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
    if (!want) {
      buttons_ = 0;
      pc_.mouse().SetButtons(0);
    }
  }

  const FrontendOptions& options_;
  Pc& pc_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPicture> picture_;
  Frame frame_;  // the newest taken
  std::vector<bool> changed_rows_;
  bool captured_ = false;
  bool released_by_user_ = false;
  bool own_full_screen_ = false;
  SDL_Rect windowed_{};
  uint8_t buttons_ = 0;
  WindowCapture* capture_ = nullptr;
};

const char* DisplayName() {
  if (const char* x = std::getenv("DISPLAY")) return x;
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY")) return wayland;
  return "(none named)";
}

void ReportNoWindow(const std::string& why) {
  Report("cannot open a window on display %s (%s); use --frontend=headless to run without one",
         DisplayName(), why.c_str());
}

// Drivers that show nothing, which SDL falls back to when no display
// answers.
bool ShowsNothing(const char* driver) {
  for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
    if (std::strcmp(driver, invisible) == 0) return true;
  }
  return false;
}

// Starts SDL's video; an error text when no window can be shown. A driver
// that shows nothing is taken only when the user chose it (SDL_VIDEODRIVER).
// With only an X display named, only X is tried: SDL would go on to drivers
// that print complaints of their own or show nothing.
std::string StartVideo() {
  bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!chosen && std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return SDL_GetError();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!chosen && driver && ShowsNothing(driver)) {
    SDL_Quit();
    return "no display server answers there";
  }
  return {};
}

uint32_t TicksNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return TicksForTimeOfDay(local.tm_hour, local.tm_min, local.tm_sec, 0);
}

// The run with SDL's video started: everything SDL made is gone again when
// this returns.
int RunWithVideo(const FrontendOptions& options, PcConfig config, const ProgramRunner& run,
                 SignalWatcher& signals) {
  RunSession session(options, /*unattended=*/false);
  if (!session.Prepare()) return kHostErrorExitCode;
  config.real_time = true;
  Pc pc(config);
  pc.bios().SetTickCount(TicksNow());
  pc.bios().SetMemorySize(config.dos.conventional_kib);
  Window window(options, pc);
  if (!window.Open(options.title)) {
    ReportNoWindow(SDL_GetError());
    return kHostErrorExitCode;
  }
  signals.Watch(&pc.machine());
  FrameHandOver frames;
  WindowCapture capture(frames, options);
  window.SetCapture(&capture);
  SpeakerAudio audio(pc.machine());
  bool sound = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && audio.Open();
  if (!sound) Report("no sound: %s", SDL_GetError());
  session.Start(pc, &capture, sound ? &audio : nullptr);
  int exit_code = 0;
  std::atomic<bool> done{false};
  std::thread program([&] {
    exit_code = run(pc);
    done.store(true);
    frames.Wake();
  });
  window.Run(done, frames);
  program.join();
  capture.Finish();
  signals.Watch(nullptr);
  exit_code = session.Finish(exit_code);
  audio.Close();
  return exit_code;
}

}  // namespace

int RunWindow(const FrontendOptions& options, PcConfig config, const ProgramRunner& run,
              SignalWatcher& signals) {
  if (std::string why = StartVideo(); !why.empty()) {
    ReportNoWindow(why);
    return kHostErrorExitCode;
  }
  int exit_code = RunWithVideo(options, std::move(config), run, signals);
  // With the X server gone, SDL's closing of its connections would end the
  // process through Xlib, with Xlib's exit code.
  if (!DisplayConnectionLost()) SDL_Quit();
  return exit_code;
}

}  // namespace pc
