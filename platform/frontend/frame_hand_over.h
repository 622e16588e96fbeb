// Frames from the adapter (program thread) to the window (main thread).
// Only a frame that shows something new crosses: the adapter's generation
// says when nothing can have changed, and a frame whose generation moved
// but whose picture came out the same (a program that drew the same
// pixels again) is dropped by comparing it with the last one handed over.
// So the window presents a picture once, however long it stays. The
// comparison goes row by row, and the window learns which rows changed
// since the frame it took before, so that it redraws only those.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/vga/frame.h"

namespace pc {

class FrameHandOver final : public FrameSink {
 public:
  void OnFrame(const Frame& frame) override {
    if (frame.generation == last_.generation && !last_.pixels.empty()) return;
    last_.generation = frame.generation;
    if (!MarkChangedRows(frame)) return;
    last_ = frame;
    {
      std::lock_guard lock(mutex_);
      latest_ = frame;
      // Rows that changed in frames the window never took count as well.
      if (fresh_ && changed_since_taken_.size() == changed_.size()) {
        for (size_t y = 0; y < changed_.size(); ++y) {
          if (changed_[y]) changed_since_taken_[y] = true;
        }
      } else {
        changed_since_taken_ = changed_;
      }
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

  // The newest frame, if one came since the last call, and which of its
  // rows differ from the frame taken then (all of them for the first frame
  // and after a change of size).
  bool Take(Frame& out, std::vector<bool>& changed_rows) {
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    out.width = latest_.width;
    out.height = latest_.height;
    out.generation = latest_.generation;
    out.pixels.swap(latest_.pixels);
    changed_rows.swap(changed_since_taken_);
    fresh_ = false;
    return true;
  }

 private:
  // Marks in changed_ the rows of frame that differ from last_; false when
  // none does.
  bool MarkChangedRows(const Frame& frame) {
    const size_t rows = size_t(frame.height), width = size_t(frame.width);
    bool same_size = frame.width == last_.width && frame.height == last_.height &&
                     frame.pixels.size() == last_.pixels.size() && frame.pixels.size() == rows * width;
    changed_.assign(rows, !same_size);
    if (!same_size) return true;
    bool any = false;
    for (size_t y = 0; y < rows; ++y) {
      const uint32_t* now = frame.pixels.data() + y * width;
      changed_[y] = !std::equal(now, now + width, last_.pixels.data() + y * width);
      any |= changed_[y];
    }
    return any;
  }

  // Program thread only.
  Frame last_;
  std::vector<bool> changed_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  Frame latest_;
  std::vector<bool> changed_since_taken_;
  bool fresh_ = false;
  bool woken_ = false;
  std::function<void()> signal_;
};

}  // namespace pc
