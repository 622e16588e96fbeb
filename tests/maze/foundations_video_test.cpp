// The video layer: screen bytes as mode 13h stores them, the mode switch,
// the fade, and the primitives' spans, clipping and pens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "maze/video.h"
#include "platform/runtime/runtime.h"
#include "platform/vga/vga.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;
using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

void SetMode(uint8_t mode) {
  pc::Registers regs;
  regs.ax = mode;
  rt::Intr(0x10, regs);
}

// A memory drawing target with guard bytes before and after it: what the
// primitives painted, and whether they stayed inside.
class Canvas {
 public:
  static constexpr int kGuard = 64;
  static constexpr uint8_t kGuardByte = 0xA5;
  Canvas(int width, int height)
      : width_(width), height_(height), bytes_(size_t(width * height + 2 * kGuard), kGuardByte) {
    std::fill_n(bytes_.begin() + kGuard, width * height, 0);
    SetTarget(uint16_t(width), uint16_t(height), bytes_.data() + kGuard);
    PenSize = 1;
  }
  uint8_t At(int x, int y) const { return bytes_[size_t(kGuard + y * width_ + x)]; }
  PixelSet Painted() const {
    PixelSet painted;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y) != 0) painted.insert({x, y});
    return painted;
  }
  PixelSet PaintedInRow(int y) const {
    PixelSet row;
    for (const Pixel& p : Painted())
      if (p.second == y) row.insert(p);
    return row;
  }
  bool GuardsIntact() const {
    for (int i = 0; i < kGuard; ++i)
      if (bytes_[size_t(i)] != kGuardByte || bytes_[bytes_.size() - 1 - size_t(i)] != kGuardByte)
        return false;
    return true;
  }

 private:
  int width_, height_;
  std::vector<uint8_t> bytes_;
};

class VideoTest : public ::testing::Test {
 protected:
  void Run(const std::function<void()>& body) { ASSERT_EQ(pc_.RunAsProgram(body), 0); }
  pctest::TestPc pc_;
};

TEST_F(VideoTest, ScreenBytesAreWhatAModeThirteenStoreWrites) {
  Run([] {
    SetGraphicsMode();
    for (uint16_t offset : {0, 1, 2, 3, 4, 319, 320, 63999, 0xFFFC, 0xFFFF}) {
      const uint8_t value = uint8_t(offset * 7 + 1);
      rt::PokeB(0xA000, offset, value);
      EXPECT_EQ(ScreenGet(offset), value) << offset;
      ScreenPut(offset, uint8_t(~value));
      EXPECT_EQ(rt::PeekB(0xA000, offset), uint8_t(~value)) << offset;
    }
    // A fill and a block write run on past FFFFh into offset 0.
    ScreenPut(2, 0);
    ScreenFill(0xFFFE, 4, 9);
    for (uint16_t offset : {0xFFFE, 0xFFFF, 0, 1}) EXPECT_EQ(rt::PeekB(0xA000, offset), 9);
    EXPECT_EQ(rt::PeekB(0xA000, 2), 0);
    const uint8_t row[3] = {11, 12, 13};
    ScreenWrite(0xFFFF, row, 3);
    uint8_t back[3] = {};
    ScreenRead(0xFFFF, back, 3);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(row, row + 3));
    EXPECT_EQ(rt::PeekB(0xA000, 1), 13);
  });
}

// Block writes, reads and fills of every alignment and length, whole groups
// of four among them, land where byte stores would and nowhere else.
TEST_F(VideoTest, RunsOfEveryAlignmentMatchByteStores) {
  Run([] {
    SetGraphicsMode();
    for (uint16_t start : {0, 1, 2, 3, 320, 0xFFF8, 0xFFFA}) {
      for (uint16_t count : {0, 1, 3, 4, 5, 8, 12, 32}) {
        ScreenFill(uint16_t(start - 4), uint16_t(count + 8), 0xEE);
        uint8_t row[32];
        for (int i = 0; i < count; ++i) row[i] = uint8_t(start + i * 3 + 1);
        ScreenWrite(start, row, count);
        for (int i = -4; i < count + 4; ++i) {
          const uint16_t at = uint16_t(start + i);
          const uint8_t want = i >= 0 && i < count ? row[i] : 0xEE;
          ASSERT_EQ(rt::PeekB(0xA000, at), want) << start << "+" << i << " of " << count;
        }
        uint8_t back[32] = {};
        ScreenRead(start, back, count);
        ASSERT_TRUE(std::equal(row, row + count, back)) << start << " " << count;
      }
    }
  });
}

TEST_F(VideoTest, GraphicsModeRemembersTheModeFoundAndRestoresIt) {
  Run([] {
    SetMode(0x03);
    SetGraphicsMode();
    EXPECT_EQ(InitialVideoMode, 0x03);
    EXPECT_EQ(rt::PeekB(0x40, 0x49), 0x13);
    RestoreVideoMode();
    EXPECT_EQ(rt::PeekB(0x40, 0x49), 0x03);
  });
}

// The colour of DAC entry 0 as each retrace shows it.
class DacWatch : public pc::FrameSink {
 public:
  explicit DacWatch(pc::Vga& vga) : vga_(vga) {}
  void OnFrame(const pc::Frame&) override {
    const pc::Vga::Colour c = vga_.DacColour(0);
    seen.push_back({c.red, c.green, c.blue});
  }
  std::vector<std::vector<int>> seen;

 private:
  pc::Vga& vga_;
};

TEST_F(VideoTest, FadeInRaisesEachComponentOneStepPerRetrace) {
  DacWatch watch(pc_.pc().vga());
  Run([&] {
    SetGraphicsMode();
    BlackPalette();
    uint8_t palette[2 * 3] = {63, 0, 32, 0, 0, 0};
    pc_.pc().vga().SetFrameSink(&watch);
    FadeIn(palette, 1);
    pc_.pc().vga().SetFrameSink(nullptr);
    const pc::Vga::Colour last = pc_.pc().vga().DacColour(0);
    EXPECT_EQ(std::vector<int>({last.red, last.green, last.blue}), std::vector<int>({63, 0, 32}));
  });
  // Retrace k shows the palette after step k: blue stops at 32 at step 32,
  // red reaches 63 at step 63; the 64th step is sent after the last wait.
  ASSERT_EQ(watch.seen.size(), 64u);
  for (int step = 0; step < 64; ++step)
    EXPECT_EQ(watch.seen[size_t(step)], std::vector<int>({step, 0, std::min(step, 32)})) << step;
}

struct CircleCase {
  int cx, cy, r, row;
  PixelSet expected_row;
};

TEST_F(VideoTest, CircleSpansAreClippedToTheTarget) {
  const std::vector<CircleCase> cases = {
      {-3, 10, 5, 10, {{0, 10}, {1, 10}}},               // centre left of the target
      {8, 8, 0, 8, {}},                                   // radius 0: empty spans
      {30, 2, 3, 2, {{27, 2}, {28, 2}, {29, 2}, {30, 2}, {31, 2}}},  // right edge
      {16, -5, 4, 0, {}},                                 // wholly above
  };
  for (const CircleCase& c : cases) {
    Run([&] {
      Canvas canvas(32, 20);
      FillCircle(int16_t(c.cx), int16_t(c.cy), int16_t(c.r), 7);
      EXPECT_EQ(canvas.PaintedInRow(c.row), c.expected_row) << c.cx << "," << c.cy << " r " << c.r;
      EXPECT_TRUE(canvas.GuardsIntact());
      if (c.expected_row.empty()) { EXPECT_TRUE(canvas.Painted().empty()); }
    });
  }
}

TEST_F(VideoTest, CircleCoversItsDiscAndNothingOutside) {
  Run([] {
    Canvas canvas(40, 40);
    FillCircle(20, 20, 9, 5);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const double d = std::hypot(x - 20, y - 20);
        if (d <= 8.5) { EXPECT_EQ(canvas.At(x, y), 5) << x << "," << y; }
        if (d >= 9.5) { EXPECT_EQ(canvas.At(x, y), 0) << x << "," << y; }
      }
  });
}

// An ellipse over the screen's bottom right corner: nothing wraps onto the
// next row or past the last one, and the part inside is filled.
TEST_F(VideoTest, EllipsePartlyOffScreenStaysOnScreen) {
  Run([] {
    SetGraphicsMode();
    SetTarget(320, 200, kScreen);
    FillEllipse(312, 194, 20, 9, 4);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const double dx = (x - 312) / 21.0, dy = (y - 194) / 10.0;
        const uint8_t got = ScreenGet(uint16_t(y * 320 + x));
        if (dx * dx + dy * dy > 1.0) { EXPECT_EQ(got, 0) << x << "," << y; }
        if (std::abs(x - 312) <= 16 && std::abs(y - 194) <= 5) { EXPECT_EQ(got, 4) << x << "," << y; }
      }
    for (uint16_t offset = 64000; offset != 0; ++offset) ASSERT_EQ(ScreenGet(offset), 0) << offset;
  });
}

struct LineCase {
  int x1, y1, x2, y2, pen;
  PixelSet expected;
};

PixelSet PenThreeColumn() {
  PixelSet s = {{64, 31}, {64, 65}};
  for (int y = 32; y <= 64; ++y)
    for (int x = 63; x <= 65; ++x) s.insert({x, y});
  return s;
}

TEST_F(VideoTest, LinesPaintTheirPixelsWithThePen) {
  const std::vector<LineCase> cases = {
      {0, 0, 5, 2, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {5, 2, 0, 0, 1, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {3, 9, 4, 5, 1, {{3, 9}, {3, 8}, {4, 7}, {4, 6}, {4, 5}}},
      {7, 7, 7, 7, 1, {{7, 7}}},
      {7, 7, 7, 7, 3, {{7, 7}, {6, 7}, {8, 7}, {7, 6}, {7, 8}}},
      {7, 7, 9, 7, 2, {}},  // a pen size other than 1 and 3 draws nothing
      {64, 64, 64, 32, 3, PenThreeColumn()},
  };
  for (const LineCase& c : cases) {
    Run([&] {
      Canvas canvas(128, 128);
      PenSize = uint8_t(c.pen);
      PlotLine(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), 63);
      EXPECT_EQ(canvas.Painted(), c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    });
  }
  PenSize = 1;
}

TEST_F(VideoTest, PixelsOffAMemoryTargetAreDropped) {
  Run([] {
    Canvas canvas(16, 8);
    PenSize = 3;
    for (auto [x, y] : std::vector<Pixel>{{0, 0}, {15, 7}, {-1, 3}, {16, 3}, {4, -1}, {4, 8}})
      PutPen(int16_t(x), int16_t(y), 9);
    PenSize = 1;
    EXPECT_TRUE(canvas.GuardsIntact());
    EXPECT_EQ(canvas.Painted(), (PixelSet{{0, 0}, {1, 0}, {0, 1}, {15, 7}, {14, 7}, {15, 6},
                                          {0, 3}, {15, 3}, {4, 0}, {4, 7}}));
  });
}

}  // namespace
