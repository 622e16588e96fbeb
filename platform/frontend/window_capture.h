// The window's own recordings, by key: F10 writes a PNG screenshot of the
// picture on view, Shift+F10 starts and stops an animated GIF recording.
// No program of the system reads F10, and the key never reaches the
// program. Files go into --shot-dir, named by machine time like the
// headless screenshots (shot-<ms>.png, recording-<ms>.gif, with the
// --gif-scale copy beside it); a line on standard output says where.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/bios/scan_key.h"
#include "platform/frontend/gif_recorder.h"
#include "platform/frontend/options.h"

namespace pc {

class WindowCapture final : public FrameSink {
 public:
  static constexpr ScanKey kCaptureKey = ScanKey::F10;

  // Frames go on to `screen` as they come.
  WindowCapture(FrameSink& screen, const FrontendOptions& options);
  ~WindowCapture() override;

  // Program thread.
  void OnFrame(const Frame& frame) override;
  // Window thread: true when the key is the capture key (taken, not
  // passed on).
  bool HandleKey(ScanKey key, bool down, bool shift);
  // Window thread, after the program's end: completes a recording still
  // running.
  void Finish();

 private:
  void TakeScreenshot();
  void StartRecording();
  void StopRecording();
  std::string PathFor(const char* name, Nanos at) const;

  FrameSink& screen_;
  const FrontendOptions& options_;
  std::mutex mutex_;
  Frame latest_;                          // the picture on view
  bool have_latest_ = false;
  std::unique_ptr<GifRecorder> recorder_;  // fed while set
};

}  // namespace pc
