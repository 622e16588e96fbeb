/*
 * Passes each frame on to the screen and keeps a copy, from which the capture key makes a PNG or
 * starts a GIF. Frames come on the program's thread and keys on the window's, so mutex_ guards the
 * copy and the recorder. The window's thread writes a PNG and opens or completes a GIF outside
 * that lock, so the program need not wait for it.
 */
#include "platform/frontend/window_capture.h"

#include <cstdio>
#include <filesystem>

#include "platform/frontend/picture.h"
#include "platform/frontend/report.h"

namespace pc {
namespace {

// A line on standard output, where a user who pressed the key looks.
void Tell(const std::string& text) {
  std::printf("%s: %s\n", CommandName().c_str(), text.c_str());
  std::fflush(stdout);
}

}  // namespace

WindowCapture::WindowCapture(FrameSink& screen, const FrontendOptions& options)
    : screen_(screen), options_(options) {}

WindowCapture::~WindowCapture() { Finish(); }

void WindowCapture::OnFrame(const Frame& frame) {
  screen_.OnFrame(frame);
  std::lock_guard lock(mutex_);
  latest_ = frame;
  have_latest_ = true;
  if (recorder_) recorder_->OnFrame(frame);
}

bool WindowCapture::HandleKey(ScanKey key, bool down, bool shift) {
  if (key != kCaptureKey) return false;
  // The release is taken too, or the program would see a key go up that never went down.
  if (!down) return true;
  if (!shift) {
    TakeScreenshot();
  } else if (recorder_) {
    StopRecording();
  } else {
    StartRecording();
  }
  return true;
}

std::string WindowCapture::PathFor(const char* name, Nanos at) const {
  char file[64];
  // At 1234 ms the name shot gives /shot-000001234; the zeros keep names in time order when
  // sorted.
  std::snprintf(file, sizeof file, "/%s-%09lld", name, (long long)(at / kMillisecond));
  return options_.shot_dir + file;
}

void WindowCapture::TakeScreenshot() {
  Frame frame;
  {
    std::lock_guard lock(mutex_);
    if (!have_latest_) return;
    frame = latest_;
  }
  std::error_code ignored;
  std::filesystem::create_directories(options_.shot_dir, ignored);
  std::string path = PathFor("shot", frame.time) + ".png";
  std::string error = WritePng(path, PictureOf(frame));
  if (!error.empty()) {
    Report("%s", error.c_str());
    return;
  }
  Tell("screenshot written to " + path);
}

void WindowCapture::StartRecording() {
  Nanos now;
  {
    std::lock_guard lock(mutex_);
    now = have_latest_ ? latest_.time : 0;
  }
  std::error_code ignored;
  std::filesystem::create_directories(options_.shot_dir, ignored);
  auto recorder = std::make_unique<GifRecorder>(PathFor("recording", now) + ".gif",
                                                options_.gif_scale, now, options_.gif_step);
  if (!recorder->ok()) return;  // reported
  Tell("recording to " + recorder->path() + " (Shift+F10 stops)");
  // Frames that came while the file was being opened are not recorded; feeding starts with the
  // next OnFrame.
  std::lock_guard lock(mutex_);
  recorder_ = std::move(recorder);
}

// The recorder is taken out first, so that the program's thread no longer
// waits for it while the file is completed.
void WindowCapture::StopRecording() {
  std::unique_ptr<GifRecorder> recorder;
  Nanos end;
  {
    std::lock_guard lock(mutex_);
    recorder.swap(recorder_);
    // Read under the same lock as the swap, so the end cannot be later than the last frame the
    // recorder was fed.
    end = latest_.time;
  }
  if (recorder && recorder->Finish(end)) Tell("recording written to " + recorder->path());
}

// Without a recorder this does nothing, so the destructor can repeat it.
void WindowCapture::Finish() { StopRecording(); }

}  // namespace pc
