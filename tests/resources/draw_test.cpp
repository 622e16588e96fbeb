// Pixels, lines and image blocks in the display pages and the background
// buffer.
#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "engine/draw.h"
#include "engine/window.h"
#include "tests/resources/resource_fixture.h"

namespace resources_test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

class DrawTest : public EngineTest {
 protected:
  // The pixels of `page` not of colour 0.
  static Pixels SetPixels(int page) {
    Pixels set;
    engine::MapBackground();
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (Pixel(page, x, y) != 0) set.insert({x, y});
    return set;
  }
  static void ClearPage(int page) {
    if (page == 2) return engine::FillBackground(0);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) engine::PutPixel(int16_t(x), int16_t(y), 0, uint16_t(page));
  }
  // Pixel (x, y) of the page gets a colour telling its position.
  static uint8_t Pattern(int x, int y) { return uint8_t(1 + (x * 7 + y * 13) % 250); }
  static void PaintPattern(int page) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        engine::PutPixel(int16_t(x), int16_t(y), Pattern(x, y), uint16_t(page));
  }
};

TEST_F(DrawTest, PixelsGoToTheirPlaneClippedAndScrolled) {
  for (int page : {0, 1, 2, 3}) {
    SCOPED_TRACE(page);
    engine::ScrollX = 10;
    engine::ScrollY = -5;
    engine::PutPixel(13, -3, 77, uint16_t(page));  // screen (3, 2)
    engine::PutPixel(9, 0, 77, uint16_t(page));    // screen x -1: dropped
    engine::PutPixel(330, 0, 77, uint16_t(page));  // screen x 320: dropped
    engine::ScrollX = engine::ScrollY = 0;
    EXPECT_EQ(SetPixels(page), (Pixels{{3, 2}}));
    EXPECT_EQ(Pixel(page, 3, 2), 77);
  }
  engine::PutBackgroundPixel(5, 6, 9);
  EXPECT_EQ(BackgroundPixel(5, 6), 9);
}

TEST_F(DrawTest, ClipToWindowKeepsPixelsAndLinesInTheWindow) {
  engine::SetAnimationWindow(100, 50, 299, 150);
  engine::ClipToWindow = 1;
  engine::PutPixel(99, 60, 5, 0);
  engine::PutPixel(100, 60, 5, 0);
  engine::DrawLine(0, 100, 319, 100, 0);
  engine::ClipToWindow = 0;
  Pixels set = SetPixels(0);
  EXPECT_EQ(set.size(), 1u + 200u);
  EXPECT_TRUE(set.count({100, 60}));
  EXPECT_TRUE(set.count({100, 100}) && set.count({299, 100}));
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  size_t count;
  std::pair<int, int> first, last;  // two pixels that must be set
};

TEST_F(DrawTest, LinesAreClippedAndDrawnEndToEnd) {
  const LineCase cases[] = {
      {"horizontal", 0, 5, 316, 5, 317, {0, 5}, {316, 5}},
      {"from outside the corner", -10, -10, 10, 10, 11, {0, 0}, {10, 10}},
      {"one point", 7, 8, 7, 8, 1, {7, 8}, {7, 8}},
      {"vertical, cut at the bottom", 3, 150, 3, 400, 50, {3, 150}, {3, 199}},
      {"both ends left", -20, 5, -1, 100, 0, {}, {}},
      {"both ends below", 0, 200, 319, 300, 0, {}, {}},
      // End points far outside: the clipped points stay on the line.
      {"across the 16-bit range", -30000, 100, 30000, 100, 320, {0, 100}, {319, 100}},
      {"corner to corner of the range", -32768, -32768, 32767, 32767, 200,
       {0, 0}, {199, 199}},
  };
  for (const LineCase& c : cases) {
    for (int page : {0, 2}) {
      SCOPED_TRACE(::testing::Message() << c.name << " page " << page);
      ClearPage(page);
      engine::BackgroundColour = 44;
      engine::DrawLine(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2),
                       uint16_t(page));
      Pixels set = SetPixels(page);
      EXPECT_EQ(set.size(), c.count);
      if (c.count == 0) continue;
      EXPECT_TRUE(set.count(c.first));
      EXPECT_TRUE(set.count(c.last));
      EXPECT_EQ(Pixel(page, c.first.first, c.first.second), 44);
    }
  }
}

TEST_F(DrawTest, SteepLinesRunByXInPagesAndByYInTheBackground) {
  // From (1, 0) to (0, 4): the page line starts at the left end, the
  // background line at the top one, so they part in the middle row.
  engine::DrawLine(1, 0, 0, 4, 0);
  engine::DrawBackgroundLine(1, 0, 0, 4);
  EXPECT_EQ(SetPixels(0), (Pixels{{0, 4}, {0, 3}, {1, 2}, {1, 1}, {1, 0}}));
  EXPECT_EQ(SetPixels(2), (Pixels{{1, 0}, {1, 1}, {0, 2}, {0, 3}, {0, 4}}));
}

TEST_F(DrawTest, BadPageNumbersAreRefused) {
  engine::DrawLine(0, 0, 10, 0, 4);
  EXPECT_EQ(engine::EngineError, 5);
  engine::EngineError = 0;
  PaintPattern(0);
  pc::FarPtr image = engine::GetImage(0, 0, 9, 9, 0);
  engine::PutImage(0, 0, image, 7);
  EXPECT_EQ(engine::EngineError, 5);
  engine::EngineError = 0;
  EXPECT_TRUE(engine::GetImage(0, 0, 9, 9, 4).IsNull());
  EXPECT_EQ(engine::EngineError, 5);
  engine::FreeImage(image);
}

uint16_t Word(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

TEST_F(DrawTest, ImageBlocksHoldFourPlaneRuns) {
  PaintPattern(1);
  const uint32_t free_before = rt::MemAvail();
  pc::FarPtr image = engine::GetImage(0, 0, 316, 10, 1);
  ASSERT_FALSE(image.IsNull());
  const uint8_t* block = rt::HostPtr(image);
  EXPECT_EQ(Word(block), 317);
  EXPECT_EQ(Word(block + 2), 11);
  EXPECT_EQ(engine::GrabClipped, 0);
  // Runs of 80, 79, 79 and 79 bytes per row, back to back.
  const int runs[4] = {80, 79, 79, 79};
  const uint8_t* run = block + 4;
  for (int k = 0; k < 4; ++k) {
    for (int y = 0; y < 11; ++y)
      for (int b = 0; b < runs[k]; ++b)
        ASSERT_EQ(run[y * runs[k] + b], Pattern(4 * b + k, y)) << k << " " << y << " " << b;
    run += runs[k] * 11;
  }
  // Put back two columns to the right, at the bottom of another page.
  engine::PutImage(2, 188, image, 0);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 317; ++x)
      ASSERT_EQ(PagePixel(0, x + 2, 188 + y), Pattern(x, y)) << x << " " << y;
  EXPECT_EQ(PagePixel(0, 1, 190), 0);
  EXPECT_EQ(PagePixel(0, 319, 190), 0);
  engine::FreeImage(image);
  EXPECT_EQ(rt::MemAvail(), free_before);
  engine::FreeImage({});  // null: nothing
}

TEST_F(DrawTest, GetImageCutsAtTheScreenEdges) {
  PaintPattern(2);
  engine::ScrollX = 5;  // virtual -10..20 is screen -15..15
  pc::FarPtr image = engine::GetImage(-10, 190, 20, 210, 2);
  engine::ScrollX = 0;
  ASSERT_FALSE(image.IsNull());
  EXPECT_EQ(engine::GrabClipped, 1);
  EXPECT_EQ(engine::GrabCutLeft, 15);
  EXPECT_EQ(engine::GrabCutBottom, 11);
  EXPECT_EQ(engine::GrabCutTop, 0);
  EXPECT_EQ(engine::GrabCutRight, 0);
  const uint8_t* block = rt::HostPtr(image);
  EXPECT_EQ(Word(block), 16);
  EXPECT_EQ(Word(block + 2), 10);
  EXPECT_EQ(block[4], Pattern(0, 190));  // starts at screen column 0
  engine::FreeImage(image);

  // Wholly off the screen or inside out: no block, no error, no cuts left.
  const std::tuple<int, int, int, int> nothing[] = {
      {320, 0, 400, 10}, {0, -20, 10, -1}, {10, 10, 9, 20}};
  for (auto [x1, y1, x2, y2] : nothing) {
    EXPECT_TRUE(engine::GetImage(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), 0)
                    .IsNull());
    EXPECT_EQ(engine::GrabClipped, 0);
  }
  EXPECT_EQ(engine::EngineError, 0);
}

struct PutCase {
  int x, y;
  int first_column, columns;  // block columns that show, from screen column max(x, 0)
  int first_row, rows;
};

TEST_F(DrawTest, PutImageShowsOnlyWhatFallsOnTheScreen) {
  PaintPattern(1);
  pc::FarPtr image = engine::GetImage(0, 0, 9, 5, 1);  // 10 x 6
  const PutCase cases[] = {
      {-3, 0, 3, 7, 0, 6}, {315, 0, 0, 5, 0, 6}, {-1, -2, 1, 9, 2, 4},
      {100, 197, 0, 10, 0, 3}, {-6, 50, 6, 4, 0, 6},
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    ClearPage(0);
    engine::PutImage(int16_t(c.x), int16_t(c.y), image, 0);
    EXPECT_EQ(SetPixels(0).size(), size_t(c.columns * c.rows));
    int sx = std::max(c.x, 0), sy = std::max(c.y, 0);
    for (int r = 0; r < c.rows; ++r)
      for (int j = 0; j < c.columns; ++j)
        ASSERT_EQ(PagePixel(0, sx + j, sy + r), Pattern(c.first_column + j, c.first_row + r))
            << j << " " << r;
  }
  // Off the screen: nothing, and no error even for a bad page.
  ClearPage(0);
  engine::PutImage(320, 0, image, 9);
  engine::PutImage(-10, 0, image, 0);
  engine::PutImage(0, -6, image, 0);
  EXPECT_TRUE(SetPixels(0).empty());
  EXPECT_EQ(engine::EngineError, 0);
  engine::FreeImage(image);
}

TEST_F(DrawTest, GetImageNeedsTheWholeBlockFromTheHeap) {
  std::vector<pc::FarPtr> taken;
  while (rt::MaxAvail() >= 1000)
    taken.push_back(rt::GetMem(std::min<uint32_t>(rt::MaxAvail() - 500, 65000)));
  EXPECT_TRUE(engine::GetImage(0, 0, 319, 199, 0).IsNull());
  EXPECT_EQ(engine::EngineError, 1);
}

// Something else mapped into the page frame must not receive what is
// drawn into the background buffer: page 2 is mapped before each use.
TEST_F(DrawTest, BackgroundIsMappedBeforeEachUse) {
  ASSERT_TRUE(engine::EmsInUse);
  pc::Registers regs;
  regs.ax = 0x4300;  // allocate one page
  regs.bx = 1;
  rt::Intr(0x67, regs);
  ASSERT_EQ(regs.ah(), 0);
  const uint16_t other = regs.dx;
  auto map_other = [&] {
    pc::Registers r;
    r.ax = 0x4400;  // logical page 0 into window 0
    r.bx = 0;
    r.dx = other;
    rt::Intr(0x67, r);
  };
  map_other();
  for (uint16_t at = 0; at < 256; ++at) rt::PokeB(0xD000, at, 0xEE);
  engine::DrawBackgroundLine(0, 0, 3, 0);
  map_other();
  engine::DrawLine(0, 1, 3, 1, 2);
  map_other();
  pc::FarPtr image = engine::GetImage(0, 0, 3, 1, 2);
  map_other();
  engine::PutImage(8, 0, image, 2);
  map_other();
  for (uint16_t at = 0; at < 256; ++at) ASSERT_EQ(rt::PeekB(0xD000, at), 0xEE) << at;
  EXPECT_EQ(SetPixels(2), (Pixels{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1},
                                  {2, 1}, {3, 1}, {8, 0}, {9, 0}, {10, 0}, {11, 0},
                                  {8, 1}, {9, 1}, {10, 1}, {11, 1}}));
  engine::FreeImage(image);
  regs.ax = 0x4500;
  regs.dx = other;
  rt::Intr(0x67, regs);
}

}  // namespace
}  // namespace resources_test
