// What the vaultrun tests read off the machine while the program runs: the
// mode-13h screen as palette indices, the text drawn into it with the
// video BIOS's 8x8 font, and calls made at chosen machine times (from the
// machine's delivery points, so the program is paused inside a wait).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"

namespace mazetest {

constexpr pc::Nanos Ms(int64_t ms) { return ms * pc::kMillisecond; }

constexpr int kScreenWidth = 320, kScreenHeight = 200;

struct IndexedScreen {
  std::vector<uint8_t> pixels;  // kScreenWidth x kScreenHeight
  uint8_t At(int x, int y) const { return pixels[size_t(y * kScreenWidth + x)]; }
  bool operator==(const IndexedScreen&) const = default;
};

// The screen as the program sees it through the A000h window.
IndexedScreen ReadScreen(pc::Vga& vga);

// The text in `colour` in the character cells from (column, row) on, one
// character per cell (a blank cell reads as a space, an unknown glyph as
// '?'). The shadows of the text to the right and below may cover a cell's
// last column and row.
std::string ReadText(const IndexedScreen& screen, int column, int row, uint8_t colour,
                     int length);

// The number that follows `label` in the cells from (column, row) on.
long ReadNumberAfter(const IndexedScreen& screen, int column, int row, uint8_t colour,
                     std::string_view label);

// Calls made when machine time reaches their moments.
class TimedCalls final : public pc::TimedDevice {
 public:
  explicit TimedCalls(pc::Machine& machine);
  ~TimedCalls() override;
  TimedCalls(const TimedCalls&) = delete;
  TimedCalls& operator=(const TimedCalls&) = delete;

  void At(pc::Nanos time, std::function<void()> call);
  pc::Nanos NextEvent(pc::Nanos now) override;
  void Advance(pc::Nanos now) override;

 private:
  struct Call {
    pc::Nanos time;
    std::function<void()> call;
  };
  pc::Machine& machine_;
  std::vector<Call> calls_;  // in time order
};

}  // namespace mazetest
