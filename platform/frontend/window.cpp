// The window front end: SDL2, machine time = real time. The program runs on
// its own thread; this (main) thread pumps the host events, shows the
// latest frame and never touches machine state: frames, speaker changes,
// keys and mouse motion cross between the threads through the
// thread-safe hand-overs below and the devices' own input entry points.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/frontend/frontend.h"
#include "platform/frontend/sdl_keymap.h"
#include "platform/frontend/signals.h"
#include "platform/frontend/speaker_synth.h"
#include "platform/frontend/x_connection.h"

namespace pc {
namespace {

constexpr int kDefaultWidth = 960, kDefaultHeight = 720;
constexpr ScanKey kFullScreenKey = ScanKey::F11;   // host keys, not passed on
constexpr ScanKey kReleaseMouseKey = ScanKey::F12;

// Frames from the adapter (program thread) to the screen (main thread).
// How often the window thread looks at host input when no picture comes.
constexpr std::chrono::milliseconds kInputPollInterval{10};

class FrameHandOver final : public FrameSink {
 public:
  void OnFrame(const Frame& frame) override {
    if (frame.width == last_.width && frame.pixels == last_.pixels) return;
    last_ = frame;
    {
      std::lock_guard lock(mutex_);
      latest_ = frame;
      fresh_ = true;
    }
    arrived_.notify_one();
  }

  // Waits up to `timeout` for a frame that came since the last Take.
  void WaitForFrame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return fresh_; });
  }

  // The newest frame, if one came since the last call.
  bool Take(Frame& out) {
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    out.width = latest_.width;
    out.height = latest_.height;
    out.pixels.swap(latest_.pixels);
    fresh_ = false;
    return true;
  }

 private:
  Frame last_;  // program thread only
  std::mutex mutex_;
  std::condition_variable arrived_;
  Frame latest_;
  bool fresh_ = false;
};

// The speaker through SDL audio. Changes come from the program thread with
// their machine times; the audio callback places them on its sample
// timeline kLatency behind the machine clock, so that a change made now is
// heard after a small and steady delay.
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
    synth_.emplace(have.freq);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  void OnSpeaker(const SpeakerChange& change) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(change);
  }

 private:
  void Fill(int16_t* out, int count) {
    SpeakerSynth& synth = *synth_;
    // Where the end of this buffer should sit in machine time, and the
    // offset from machine time to the synthesiser's timeline.
    Nanos buffer = Nanos(count) * kSecond / synth.sample_rate();
    Nanos wanted = synth.RenderedTime() + buffer - (machine_.Now() - kLatency);
    if (!synced_ || std::llabs(wanted - offset_) > kResyncLimit) {
      offset_ = wanted;
      synced_ = true;
    }
    {
      std::lock_guard lock(mutex_);
      for (SpeakerChange change : queue_) {
        change.time += offset_;
        synth.Change(change);
      }
      queue_.clear();
    }
    samples_.clear();
    synth.RenderSamples(count, samples_);
    std::copy(samples_.begin(), samples_.end(), out);
  }

  Machine& machine_;
  SDL_AudioDeviceID device_ = 0;
  std::optional<SpeakerSynth> synth_;
  std::mutex mutex_;
  std::vector<SpeakerChange> queue_;
  std::vector<int16_t> samples_;
  Nanos offset_ = 0;
  bool synced_ = false;
};

// Where the picture goes in the drawable area: 4:3, centred; with
// `integer_only` whole multiples of the pixel per axis.
SDL_Rect PictureRect(int frame_w, int frame_h, int area_w, int area_h, bool integer_only) {
  if (integer_only) {
    double rows_per_row = frame_w * 3.0 / 4.0 / frame_h;  // 1.2 for 320x200
    int n = 1;
    while (frame_w * (n + 1) <= area_w &&
           frame_h * std::lround((n + 1) * rows_per_row) <= area_h) {
      ++n;
    }
    int w = frame_w * n, h = frame_h * int(std::lround(n * rows_per_row));
    return {(area_w - w) / 2, (area_h - h) / 2, w, h};
  }
  int w = area_w, h = area_w * 3 / 4;
  if (h > area_h) {
    h = area_h;
    w = area_h * 4 / 3;
  }
  return {(area_w - w) / 2, (area_h - h) / 2, w, h};
}

class Window {
 public:
  Window(const FrontendOptions& options, Pc& pc) : options_(options), pc_(pc) {}
  ~Window() {
    // On a display that is gone SDL would wait for ever for the window's end.
    if (DisplayConnectionLost()) return;
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  bool Open(const std::string& title) {
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kDefaultWidth, kDefaultHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    WatchDisplayConnection(window_, [this] { pc_.machine().RequestStop(); });
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    return renderer_ != nullptr;
  }

  // Pumps events until the program thread reports its end.
  void Run(std::atomic<bool>& program_done, FrameHandOver& frames) {
    bool redraw = true;
    while (!program_done.load()) {
      // Host input is looked at every few milliseconds and whenever a new
      // picture comes; the thread sleeps in between (SDL's own wait polls
      // every millisecond on drivers that cannot wait for events).
      frames.WaitForFrame(kInputPollInterval);
      if (DisplayConnectionLost()) continue;  // only the program's end is awaited
      SDL_Event event;
      while (SDL_PollEvent(&event)) redraw |= Handle(event);
      if (frames.Take(frame_)) {
        Upload();
        redraw = true;
      }
      UpdateMouseCapture();
      if (redraw && texture_) {
        Draw();
        redraw = false;
      }
    }
  }

 private:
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
        if (captured_) pc_.mouse().Move(event.motion.xrel, event.motion.yrel);
        return false;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        HandleButton(event.button);
        return false;
      default:
        return false;
    }
  }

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

  void ToggleFullScreen() {
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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

  void Upload() {
    if (!texture_ || frame_.width != texture_w_ || frame_.height != texture_h_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, frame_.width, frame_.height);
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      texture_w_ = frame_.width;
      texture_h_ = frame_.height;
    }
    SDL_UpdateTexture(texture_, nullptr, frame_.pixels.data(), frame_.width * 4);
  }

  // Crisp pixels at any size: an integer nearest-neighbour enlargement to
  // at least the final size, then one smooth scale down to it.
  void Draw() {
    int area_w = 0, area_h = 0;
    SDL_GetRendererOutputSize(renderer_, &area_w, &area_h);
    SDL_Rect dest = PictureRect(texture_w_, texture_h_, area_w, area_h, options_.integer_scale_only);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Texture* source = options_.integer_scale_only ? texture_ : Prescale(dest);
    SDL_RenderCopy(renderer_, source, nullptr, &dest);
    SDL_RenderPresent(renderer_);
  }

  SDL_Texture* Prescale(const SDL_Rect& dest) {
    if (!SDL_RenderTargetSupported(renderer_)) return texture_;
    int kx = std::max(1, (dest.w + texture_w_ - 1) / texture_w_);
    int ky = std::max(1, (dest.h + texture_h_ - 1) / texture_h_);
    int w = texture_w_ * kx, h = texture_h_ * ky;
    if (!prescaled_ || w != prescaled_w_ || h != prescaled_h_) {
      if (prescaled_) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_TARGET, w, h);
      if (!prescaled_) return texture_;
      SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescaled_w_ = w;
      prescaled_h_ = h;
    }
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return prescaled_;
  }

  const FrontendOptions& options_;
  Pc& pc_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0, prescaled_w_ = 0, prescaled_h_ = 0;
  Frame frame_;
  bool captured_ = false;
  bool released_by_user_ = false;
  uint8_t buttons_ = 0;
};

uint32_t TicksNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return TicksForTimeOfDay(local.tm_hour, local.tm_min, local.tm_sec, 0);
}

}  // namespace

int RunWindow(const FrontendOptions& options, PcConfig config, const ProgramRunner& run,
              SignalWatcher& signals) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "dospc: no window (%s); use --frontend=headless\n", SDL_GetError());
    return 2;
  }
  config.real_time = true;
  int exit_code = 0;
  {
    Pc pc(config);
    pc.bios().SetTickCount(TicksNow());
    pc.bios().SetMemorySize(config.dos.conventional_kib);
    signals.Watch(&pc.machine());
    Window window(options, pc);
    if (!window.Open(options.title)) {
      std::fprintf(stderr, "dospc: cannot open a window: %s\n", SDL_GetError());
      SDL_Quit();
      return 2;
    }
    FrameHandOver frames;
    SpeakerAudio audio(pc.machine());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && audio.Open()) {
      pc.bios().SetSpeakerSink(&audio);
    } else {
      std::fprintf(stderr, "dospc: no sound: %s\n", SDL_GetError());
    }
    pc.vga().SetFrameSink(&frames);
    std::atomic<bool> done{false};
    std::thread program([&] {
      exit_code = run(pc);
      done.store(true);  // the window thread sees it within a poll interval
    });
    window.Run(done, frames);
    program.join();
    signals.Watch(nullptr);
    audio.Close();
    pc.bios().SetSpeakerSink(nullptr);
    pc.vga().SetFrameSink(nullptr);
  }
  // With the X server gone, SDL's closing of its connections would end the
  // process through Xlib, with Xlib's exit code.
  if (!DisplayConnectionLost()) SDL_Quit();
  return exit_code;
}

}  // namespace pc
