// The animation window, the background modes, the tiled area and tile map,
// and the background step for STATIC and SCROLLING.
#include "engine/window.h"

#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/frame.h"
#include "engine/startup.h"
#include "tests/engine/engine_pc.h"
#include "tests/engine/engine_test_helpers.h"

namespace {

using namespace engine;
using namespace engine_test;

// ---- Settings (no machine needed) -------------------------------------------

struct WindowCase {
  // The arguments of the call; the fields after them are the values expected in the engine's
  // variables.
  int16_t x1, y1, x2, y2;
  int16_t win_x1, win_x2, start_offset;
  // One byte wide, so a reversed window wraps: 100 to 47 is -52 pixels or -13 bytes, stored as
  // 243.
  uint8_t byte_width;
  int16_t tail_bytes;
  bool rejected;
};

// The left edge goes down to a multiple of 4, and the right edge goes back to the last pixel of a
// whole byte: 17..318 becomes 16..315, or 75 bytes. The start offset is y1 * 80 + x1 / 4. The tail
// is what remains of the page after the window's last byte: for 16,4..315,171 that is 28 rows * 80
// + 1 byte = 2241.
TEST(AnimationWindow, RoundsToWholeBytesAndRejectsBadRectangles) {
  const WindowCase kCases[] = {
      {0, 0, 319, 199, 0, 319, 0, 80, 0, false},
      {16, 4, 315, 171, 16, 315, 324, 75, 2241, false},
      {17, 0, 318, 199, 16, 315, 4, 75, 1, false},
      {0, 0, 31, 31, 0, 31, 0, 8, 168 * 80 + 72, false},  // smallest: 32x32
      {0, 0, 30, 199, 0, 27, 0, 7, 73, true},             // 28 wide
      {0, 0, 319, 200, 0, 319, 0, 80, -80, true},         // below the screen
      {-4, 0, 319, 199, -4, 319, 16383, 81, 0, true},     // left of it
      {100, 0, 50, 199, 100, 47, 25, 243, 68, true},      // right before left
  };
  for (const WindowCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "window " << c.x1 << "," << c.y1 << ","
                                    << c.x2 << "," << c.y2);
    EngineError = 0;
    SetAnimationWindow(c.x1, c.y1, c.x2, c.y2);
    // A rejected rectangle sets error 11 but is stored all the same, in the window variables and
    // in SavedWindow. Code that uses the window therefore has to cope with bounds off the screen.
    EXPECT_EQ(EngineError, c.rejected ? 11 : 0);
    EXPECT_EQ(WinX1, c.win_x1);
    EXPECT_EQ(WinX2, c.win_x2);
    EXPECT_EQ(WinStartOffset, c.start_offset);
    EXPECT_EQ(WinByteWidth, c.byte_width);
    EXPECT_EQ(WinTailBytes, c.tail_bytes);
    EXPECT_EQ(WinWidth, WinX2 - WinX1 + 1);
    EXPECT_EQ(SavedWindow.x1, WinX1);
    EXPECT_EQ(SavedWindow.x2, WinX2);
    EXPECT_EQ(SavedWindow.y2, WinY2);
    EXPECT_EQ(SavedWindow.tail_bytes, WinTailBytes);
  }
  // The window is global state that outlives the test, so the full screen is put back for the
  // tests that follow.
  SetAnimationWindow(0, 0, 319, 199);
}

TEST(BackgroundMode, AcceptsOnlyStaticAndScrolling) {
  EngineError = 0;
  SetBackgroundMode(SCROLLING);
  SetBackgroundMode(2);
  EXPECT_EQ(EngineError, 13);
  EXPECT_EQ(BackgroundMode, SCROLLING);
  SetBackgroundMode(STATIC);
  EXPECT_EQ(BackgroundMode, STATIC);
}

// Arguments first, then the widened edges, the cell counts and the error. The edges and counts are
// expected even where the area is refused.
struct AreaCase {
  int16_t x1, y1, x2, y2;
  int16_t left, top, right, bottom, cols, rows;
  uint8_t error;
};

// Edges widen outwards to multiples of 16: -100..500 becomes -112..511, which is 624 / 16 = 39
// columns. 100 x 100 cells pass, 101 x 100 give error 12. The width is divided as an unsigned
// 16-bit number, so -16 turns into 65520 / 16 = 4095 columns and counts as too large, while a
// width of exactly 0 gives error 11.
TEST(ScrollArea, WidensToWholeTilesAndLimitsTheCells) {
  const AreaCase kCases[] = {
      {-100, -100, 500, 300, -112, -112, 511, 303, 39, 26, 0},
      {0, 0, 1599, 1599, 0, 0, 1599, 1599, 100, 100, 0},
      {0, 0, 1615, 1599, 0, 0, 1615, 1599, 101, 100, 12},
      {0, 0, -17, -17, 0, 0, -17, -17, 4095, 4095, 12},
      {16, 16, -1, -1, 16, 16, -1, -1, 4095, 4095, 12},
      {0, 0, -1, -1, 0, 0, -1, -1, 0, 0, 11},
  };
  for (const AreaCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "area " << c.x1 << "," << c.y1 << ","
                                    << c.x2 << "," << c.y2);
    EngineError = 0;
    SetScrollArea(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(EngineError, c.error);
    EXPECT_EQ(AreaLeft, c.left);
    EXPECT_EQ(AreaTop, c.top);
    EXPECT_EQ(AreaRight, c.right);
    EXPECT_EQ(AreaBottom, c.bottom);
    EXPECT_EQ(TileCols, c.cols);
    EXPECT_EQ(TileRows, c.rows);
  }
}

TEST(TileMap, PutTileStaysInsideTheAreaAndTheMap) {
  TileMap.fill(0);
  SetScrollArea(-100, -100, 500, 300);  // 39 x 26 cells from (-112, -112)
  EngineError = 0;
  PutTile(AreaRight, AreaBottom, 7);
  // Entry 0 of the map is the outer tile, so a cell lies at 1 + row * TileCols + column. The last
  // cell here is 1 + 25 * 39 + 38 = 1014 = 39 * 26.
  EXPECT_EQ(TileMap[39 * 26], 7);
  PutTile(AreaLeft, AreaTop, 8);
  EXPECT_EQ(TileMap[1], 8);
  PutTile(-97, -81, 9);  // column 0, row 1
  EXPECT_EQ(TileMap[1 + 39], 9);
  EXPECT_EQ(EngineError, 0);

  // One pixel beyond each of the four sides. Tile 5 is used nowhere else in this test, so the
  // count below shows that no refused call wrote to the map.
  for (auto [x, y] : {std::pair<int16_t, int16_t>{int16_t(AreaLeft - 1), AreaTop},
                      {AreaLeft, int16_t(AreaTop - 1)},
                      {int16_t(AreaRight + 1), AreaTop},
                      {AreaLeft, int16_t(AreaBottom + 1)}}) {
    EngineError = 0;
    PutTile(x, y, 5);
    EXPECT_EQ(EngineError, 11) << x << "," << y;
  }
  EXPECT_EQ(std::count(TileMap.begin(), TileMap.end(), 5), 0);

  // A rejected area larger than the map keeps its values; cells beyond the
  // map's last entry are refused.
  SetScrollArea(0, 0, 1615, 1599);
  EngineError = 0;
  // This point is inside the area but is column 100, row 99, which would be entry 1 + 99 * 101 +
  // 100 = 10100. Being inside the area is thus not enough; the entry has to exist as well.
  PutTile(1615, 1599, 6);
  EXPECT_EQ(EngineError, 11);
  PutTile(1599, 1583, 6);  // column 99, row 98: entry 9898 + 1
  EXPECT_EQ(TileMap[1 + 98 * 101 + 99], 6);
}

TEST(TileMap, TileBackgroundRepeatsThePatternModulo256) {
  TileMap.fill(0);
  SetScrollArea(0, 0, 16 * 5 - 1, 16 * 4 - 1);  // 5 x 4 cells
  EngineError = 0;
  // A cell gets first tile + width * (row mod height) + column mod width, so a 2 x 2 pattern from
  // tile 1 uses tiles 1 to 4.
  TileBackground(1, 2, 2);
  const uint8_t kTwoByTwo[4][5] = {
      {1, 2, 1, 2, 1}, {3, 4, 3, 4, 3}, {1, 2, 1, 2, 1}, {3, 4, 3, 4, 3}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(TileMap[1 + 5 * r + c], kTwoByTwo[r][c]) << c << "," << r;

  TileBackground(250, 3, 3);
  EXPECT_EQ(TileMap[1 + 5 * 2 + 2], 2);  // (250 + 6 + 2) mod 256
  EXPECT_EQ(TileMap[1 + 5 * 3 + 4], 251);
  EXPECT_EQ(EngineError, 0);

  // A pattern needs at least one column and one row, as the cell's position is taken modulo both.
  // A refused call must leave the map as it was, which the search for tile 9 confirms.
  for (auto [w, h] : {std::pair{0, 2}, {2, 0}, {-1, 3}}) {
    EngineError = 0;
    TileBackground(9, int16_t(w), int16_t(h));
    EXPECT_EQ(EngineError, 11);
    EXPECT_EQ(std::count(TileMap.begin(), TileMap.end(), 9), 0);
  }
  EXPECT_EQ(TileMap[0], 0) << "the outer tile is no cell";
}

// ---- The background step --------------------------------------------------------

uint8_t BackgroundColourAt(int x, int y) { return uint8_t(x * 3 + y * 7 + 1); }
// Stands for "not written": pixels outside the part that the background step redraws must still
// have this value afterwards.
constexpr uint8_t kMarked = 0xEE;

// Each test gets its own machine and a fresh start-up, which also resets the scroll position, the
// window and the background mode. OpenGraphics has to run before PaintBackground, because it
// provides the buffer that is painted.
class BackgroundStep : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenGraphics();
    EnterGraphicsMode();
    PaintBackground(BackgroundColourAt);
  }
  // Everything on page 0 becomes kMarked.
  void MarkPage() { PaintPage(0, [](int, int) { return kMarked; }); }
  // Compares with the engine's own bounds after rounding, not with the numbers the test passed in.
  static bool InWindow(int x, int y) {
    return x >= WinX1 && x <= WinX2 && y >= WinY1 && y <= WinY2;
  }

  EnginePc machine_;
};

// While RefreshPages is above 0, the STATIC step copies the border as well as the window and uses
// up one count per call.
TEST_F(BackgroundStep, StaticRebuildsTheWholePageWhileRefreshPagesCounts) {
  SetAnimationWindow(16, 8, 303, 191);
  MarkPage();
  RefreshPages = 2;
  RestoreBackground();
  EXPECT_EQ(RefreshPages, 1);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(PagePixel(0, x, y), BackgroundColourAt(x, y)) << x << "," << y;
}

TEST_F(BackgroundStep, StaticWithoutRefreshCopiesOnlyTheWindow) {
  SetAnimationWindow(17, 9, 302, 190);  // 16..299 x 9..190
  MarkPage();
  RefreshPages = 0;
  RestoreBackground();
  EXPECT_EQ(RefreshPages, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(PagePixel(0, x, y),
                InWindow(x, y) ? BackgroundColourAt(x, y) : kMarked)
          << x << "," << y;
}

// Tile t has pixel (u, v) = t * 16 + 3u + 5v (mod 256): every pixel of a
// tile, and the tile itself, tells where it came from.
uint8_t TileColour(int t, int u, int v) { return uint8_t(t * 16 + 3 * u + 5 * v + 7); }

struct ScrollCase {
  int16_t win_x1, win_y1, win_x2, win_y2;
  int16_t scroll_x, scroll_y;
};

class ScrollingStep : public BackgroundStep,
                      public ::testing::WithParamInterface<ScrollCase> {
 protected:
  void SetUp() override {
    // Has to come before the tiles are painted: EnterGraphicsMode clears all four planes, and the
    // tiles are kept in video memory.
    BackgroundStep::SetUp();
    for (int t = 0; t < 256; ++t)
      PaintTile(t, [t](int u, int v) { return TileColour(t, u, v); });
    SetBackgroundMode(SCROLLING);
    SetScrollArea(0, 0, 16 * 23 - 1, 16 * 17 - 1);  // 23 x 17 cells
    // Neighbouring cells get clearly different tiles: one column on adds 37 to the tile number,
    // one row down adds 23 * 37, which is 83 modulo 256. Their colours differ by 80 and 48, so a
    // picture that is off by one cell does not match.
    for (int i = 1; i <= 23 * 17; ++i) TileMap[i] = uint8_t(i * 37 + 11);
    SetOuterTile(200);
  }
  // The per-pixel rule: the tile under virtual point (x + ScrollX, y +
  // ScrollY), OuterTile outside the area.
  static uint8_t Expected(int x, int y) {
    int vx = x + ScrollX - AreaLeft, vy = y + ScrollY - AreaTop;
    // The shift rounds towards minus infinity, which division would not do: point -1 is in column
    // -1 at u = 15 and shows the outer tile, whereas -1 / 16 would give column 0.
    int c = vx >> 4, r = vy >> 4;
    int t = (c >= 0 && c < TileCols && r >= 0 && r < TileRows)
                ? TileMap[1 + r * TileCols + c]
                : TileMap[0];
    return TileColour(t, vx & 15, vy & 15);
  }
};

TEST_P(ScrollingStep, DrawsTheWindowFromTheTileMap) {
  const ScrollCase& c = GetParam();
  SetAnimationWindow(c.win_x1, c.win_y1, c.win_x2, c.win_y2);
  ScrollX = c.scroll_x;
  ScrollY = c.scroll_y;
  MarkPage();
  // With no refresh pending the border is not redrawn, so the marks around the window must
  // survive.
  RefreshPages = 0;
  RestoreBackground();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(PagePixel(0, x, y), InWindow(x, y) ? Expected(x, y) : kMarked)
          << x << "," << y;
}

// The area is 368 x 272 pixels. With scroll 150,170 it ends on the screen at x = 217 and y = 101,
// and outer tiles follow. In the last case some columns still lie within the area, but the rows
// run from 341 to 460, below its last row 271, so only the outer tile is visible.
INSTANTIATE_TEST_SUITE_P(
    Positions, ScrollingStep,
    ::testing::Values(ScrollCase{0, 0, 319, 199, 0, 0},        // aligned
                      ScrollCase{0, 0, 319, 199, -1, 0},       // outer tile col 15
                      ScrollCase{16, 8, 303, 191, 32, 48},     // aligned, inside
                      ScrollCase{16, 8, 303, 191, 5, 3},       // unaligned
                      ScrollCase{20, 33, 143, 120, 2, -9},     // unaligned
                      ScrollCase{36, 4, 315, 171, -37, -21},   // beyond top-left
                      ScrollCase{0, 0, 319, 199, 150, 170},    // beyond bottom-right
                      ScrollCase{64, 40, 255, 159, -203, 301}),  // all outside
    [](const auto& info) {
      const ScrollCase& c = info.param;
      // Test names may not contain a minus sign, so -37 is written as m37.
      auto n = [](int v) { return (v < 0 ? "m" : "") + std::to_string(std::abs(v)); };
      return "Window" + n(c.win_x1) + "_" + n(c.win_y1) + "_" + n(c.win_x2) + "_" + n(c.win_y2) +
             "Scroll" + n(c.scroll_x) + "_" + n(c.scroll_y);
    });

// Runs once, outside the list of positions, so GetParam must not be used here. The border comes
// from the background buffer, the window from the tile map. With a window that fills the screen
// there is nothing to refresh, and the count stays at 2.
TEST_F(ScrollingStep, RefreshesTheBorderOnlyAroundASmallerWindow) {
  SetAnimationWindow(16, 8, 303, 191);
  MarkPage();
  RefreshPages = 2;
  RestoreBackground();
  EXPECT_EQ(RefreshPages, 1);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(PagePixel(0, x, y),
                InWindow(x, y) ? Expected(x, y) : BackgroundColourAt(x, y))
          << x << "," << y;

  SetAnimationWindow(0, 0, 319, 199);
  RefreshPages = 2;
  RestoreBackground();
  EXPECT_EQ(RefreshPages, 2) << "a whole-screen window has no border";
}

TEST_F(ScrollingStep, ARejectedWindowStaysInsideThePage) {
  // The engine reports error 11 for this rectangle but keeps it, so RestoreBackground itself has
  // to limit the drawing to the 320 x 200 pixels of the page.
  SetAnimationWindow(-40, -8, 400, 260);
  MarkPage();
  RefreshPages = 1;
  RestoreBackground();  // must not write outside page 0
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(PagePixel(0, x, y), Expected(x, y));
  // Page 1 starts right behind page 0, so its first pixel is the first to be hit by drawing that
  // runs past the end. It is 0 since EnterGraphicsMode cleared the planes.
  EXPECT_EQ(PagePixel(1, 0, 0), 0) << "page 1 untouched";
}

}  // namespace
