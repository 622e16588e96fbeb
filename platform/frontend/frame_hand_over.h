// Frames from the adapter (program thread) to the window (main thread).
// Only a frame that shows something new crosses: the adapter's generation
// says when nothing can have changed, and a frame whose generation moved
// but whose picture came out the same (a program that drew the same
// pixels again) is dropped by comparing it with the last one handed over.
// So the window presents a picture once, however long it stays.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/vga/frame.h"

namespace pc {

class FrameHandOver final : public FrameSink {
 public:
  void OnFrame(const Frame& frame) override {
    if (frame.generation == last_.generation && !last_.pixels.empty()) return;
    bool same_picture = frame.width == last_.width && frame.pixels == last_.pixels;
    last_.generation = frame.generation;
    if (same_picture) return;
    last_ = frame;
    {
      std::lock_guard lock(mutex_);
      latest_ = frame;
      fresh_ = true;
    }
    Wake();
  }

  // Called (on the program thread) whenever a frame arrives or Wake is
  // called: for a window that waits for its host events rather than here.
  // Set before frames come.
  void OnArrival(std::function<void()> signal) { signal_ = std::move(signal); }

  // Ends a wait without a frame (the program's end).
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    arrived_.notify_one();
    if (signal_) signal_();
  }

  // Waits up to `timeout` for a frame that came since the last Take, or a
  // Wake.
  void WaitForFrame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return fresh_ || woken_; });
    woken_ = false;
  }

  // The newest frame, if one came since the last call.
  bool Take(Frame& out) {
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    out.width = latest_.width;
    out.height = latest_.height;
    out.generation = latest_.generation;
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
  bool woken_ = false;
  std::function<void()> signal_;
};

}  // namespace pc
