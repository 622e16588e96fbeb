// The view's drawing steps: texture-mapped wall columns (clipping,
// perspective, tall and tiny columns), transparent sprites, balls, the
// cleared band, the copy of the changed rows, and the routine slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "maze/program_state.h"
#include "maze/video.h"
#include "tests/maze/render_test_support.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;
using mazetest::MakeTexture;
using mazetest::Scene;
using mazetest::ViewPixel;

constexpr uint8_t kBackground = 250;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessorClass = 2;
    RendererSetUp();
    std::fill(std::begin(PrevColumnHeights), std::end(PrevColumnHeights), uint16_t{0});
    std::fill(std::begin(GroupTop), std::end(GroupTop), int16_t{0});
    ClearFrom = 0;
    HiddenFaceRemoval = true;
    CeilingColour = 160;
    FloorColour = 112;
    Skins[0] = wall_.data();
    Skins[1] = sprite_.data();
    SetTarget(kViewWidth, kViewHeight, ViewBuffer);
    ResetView();
  }

  // Background everywhere and no height recorded.
  void ResetView() {
    std::memset(ViewBuffer, kBackground, kViewWidth * kViewHeight);
    std::fill(std::begin(ColumnHeights), std::end(ColumnHeights), uint16_t{0});
  }

  std::vector<uint8_t> ViewCopy() const {
    return std::vector<uint8_t>(ViewBuffer, ViewBuffer + kViewWidth * kViewHeight);
  }

  static std::vector<uint8_t> Column(const std::vector<uint8_t>& view, int x) {
    std::vector<uint8_t> column;
    for (int row = 0; row < kViewHeight; ++row) column.push_back(view[size_t(row * kViewWidth + x)]);
    return column;
  }

  pctest::TestPc pc_;
  Scene scene_;
  // Every texel distinct within its row and column neighbourhood, never the
  // background or 0.
  std::vector<uint8_t> wall_ = MakeTexture(128, 128, [](int r, int c) { return uint8_t(1 + (r * 3 + c * 5) % 240); });
  std::vector<uint8_t> sprite_ = MakeTexture(48, 64, [](int r, int c) { return uint8_t(c % 8 == 3 ? 0 : 1 + r + c); });
};

struct NamedWallRoutine {
  const char* name;
  WallRoutine draw;
};
const NamedWallRoutine kWallRoutines[] = {{"32-bit", DrawWallColumns32},
                                          {"16-bit", DrawWallColumns16}};

// A segment cut off at the left edge shows the same columns as the uncut
// one would from its eleventh column on; one running past the right edge
// ends in column 255, and entries 256 and 257 are never written.
TEST_F(RenderTest, WallSegmentsClipAtBothViewEdges) {
  for (const NamedWallRoutine& routine : kWallRoutines) {
    SCOPED_TRACE(routine.name);
    ResetView();
    routine.draw(-10, 200, 40, 80, wall_.data());
    const std::vector<uint8_t> clipped = ViewCopy();
    const std::vector<uint16_t> clipped_heights(ColumnHeights, ColumnHeights + 258);
    ResetView();
    routine.draw(0, 210, 40, 80, wall_.data());
    const std::vector<uint8_t> whole = ViewCopy();
    for (int x = 0; x <= 200; ++x) {
      ASSERT_EQ(Column(clipped, x), Column(whole, x + 10)) << "column " << x;
      ASSERT_EQ(clipped_heights[size_t(x)], ColumnHeights[x + 10]);
    }
    EXPECT_EQ(clipped_heights[201], 0);
    EXPECT_EQ(Column(clipped, 201), std::vector<uint8_t>(kViewHeight, kBackground));

    ResetView();
    routine.draw(100, 300, 60, 60, wall_.data());
    EXPECT_EQ(ColumnHeights[99], 0);
    EXPECT_GT(ColumnHeights[100], 0);
    EXPECT_GT(ColumnHeights[255], 0);
    EXPECT_EQ(ColumnHeights[256], 0);
    EXPECT_EQ(ColumnHeights[257], 0);
  }
}

// A column taller than the view fills all 128 rows; its lower half starts
// at texture row 64 at the horizon however much of the top is cut off.
TEST_F(RenderTest, ColumnTallerThanTheViewFillsIt) {
  const std::vector<uint8_t> rows = MakeTexture(128, 128, [](int r, int) { return uint8_t(r); });
  for (const NamedWallRoutine& routine : kWallRoutines) {
    for (int16_t height : {130, 400, 1600}) {
      SCOPED_TRACE(::testing::Message() << routine.name << " height " << height);
      ResetView();
      routine.draw(0, 9, height, height, rows.data());
      EXPECT_EQ(ColumnHeights[5], 64);
      std::vector<uint8_t> column = Column(ViewCopy(), 5);
      EXPECT_EQ(std::count(column.begin(), column.end(), kBackground), 0);
      EXPECT_EQ(column[64], 64);
      EXPECT_LE(column[63], 63);
      EXPECT_TRUE(std::is_sorted(column.begin(), column.end()));
    }
  }
}

// The texture column follows the perspective: a segment whose right end
// is three times as near shows three quarters of its texture in the left
// half of its screen span; a frontal one shows half. The 16-bit drawer's
// coarser steps lose a few columns on the way.
TEST_F(RenderTest, TextureColumnsFollowThePerspective) {
  const std::vector<uint8_t> columns = MakeTexture(128, 128, [](int, int c) { return uint8_t(c); });
  struct Case {
    int16_t ha, hb;
    int middle_column;
  };
  const Case cases[] = {{20, 60, 96}, {60, 60, 64}, {60, 20, 32}};
  struct Precision {
    NamedWallRoutine routine;
    int middle_tolerance, last_column_at_least;
  };
  const Precision precisions[] = {{kWallRoutines[0], 2, 125}, {kWallRoutines[1], 8, 100}};
  for (const Precision& p : precisions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << p.routine.name << " heights " << c.ha << ", " << c.hb);
      ResetView();
      p.routine.draw(0, 99, c.ha, c.hb, columns.data());
      std::vector<int> shown;
      for (int x = 0; x < 100; ++x) shown.push_back(ViewPixel(x, 64));
      EXPECT_NEAR(shown[49], c.middle_column, p.middle_tolerance);
      EXPECT_LE(shown.front(), 4);
      EXPECT_GE(shown.back(), p.last_column_at_least);
      EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    }
  }
}

// Under two pixels a column has nothing to draw (and no step to divide);
// heights above 32767 arrive negative and draw nothing either.
TEST_F(RenderTest, ColumnsUnderTwoPixelsDrawNothing) {
  struct Case {
    int16_t ha, hb;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {-5000, -5000}, {-32768, 0}};
  for (const NamedWallRoutine& routine : kWallRoutines) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << routine.name << " heights " << c.ha << ", " << c.hb);
      ResetView();
      routine.draw(0, 40, c.ha, c.hb, wall_.data());
      EXPECT_EQ(ViewCopy(), std::vector<uint8_t>(kViewWidth * kViewHeight, kBackground));
      EXPECT_EQ(ColumnHeights[20], 0);
    }
  }
}

// The 16-bit drawer interpolates with less precision: its heights drift
// from the reference by a pixel per 32 columns at most, and its texture
// columns stay near the reference's while the auxiliary value grows by
// eight or more per column (a receding wall seen at a grazing angle grows
// it by less, and the truncated step then loses a larger share).
TEST_F(RenderTest, SixteenBitWallDrawerAgreesUpToRounding) {
  const std::vector<uint8_t> columns = MakeTexture(128, 128, [](int, int c) { return uint8_t(c); });
  struct Case {
    int16_t xa, xb, ha, hb;
  };
  const Case cases[] = {{0, 255, 30, 120}, {-40, 180, 90, 60}, {60, 90, 50, 52}, {10, 250, 200, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.xa << ".." << c.xb);
    ResetView();
    DrawWallColumns32(c.xa, c.xb, c.ha, c.hb, columns.data());
    const std::vector<uint8_t> reference = ViewCopy();
    const std::vector<uint16_t> reference_heights(ColumnHeights, ColumnHeights + 256);
    ResetView();
    DrawWallColumns16(c.xa, c.xb, c.ha, c.hb, columns.data());
    int worst = 0;
    for (int x = std::max<int>(c.xa, 0); x <= std::min<int>(c.xb, 255); ++x) {
      EXPECT_LE(std::abs(ColumnHeights[x] - reference_heights[size_t(x)]), 1 + (x - c.xa) / 32) << x;
      worst = std::max(worst, std::abs(ViewPixel(x, 64) - reference[size_t(64 * kViewWidth + x)]));
    }
    EXPECT_LE(worst, 12);
  }
}

TEST_F(RenderTest, SpriteDrawsItsOpaqueTexelsToScale) {
  DrawSprite(128, 64, sprite_.data());  // 48 x 64: one texel a pixel
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c <= 48; ++c) {
      const uint8_t texel = sprite_[size_t(r * 48 + std::min(c, 47))];
      ASSERT_EQ(ViewPixel(104 + c, 32 + r), texel == 0 ? kBackground : texel) << c << ", " << r;
    }
  }
  EXPECT_EQ(ViewPixel(104, 31), kBackground);
  EXPECT_EQ(ViewPixel(104, 96), kBackground);
  EXPECT_EQ(ViewPixel(103, 50), kBackground);
  EXPECT_EQ(ViewPixel(153, 50), kBackground);
  EXPECT_EQ(ColumnHeights[103], 0);
  EXPECT_EQ(ColumnHeights[104], 33);
  EXPECT_EQ(ColumnHeights[152], 33);
  EXPECT_EQ(ColumnHeights[153], 0);
}

// Cut at the left edge, the sprite shows the texture columns it would have
// shown there; cut at the top and bottom, the heights stop at 64.
TEST_F(RenderTest, SpriteClipsAtTheViewEdges) {
  DrawSprite(10, 64, sprite_.data());  // left edge at column -14
  EXPECT_EQ(ViewPixel(0, 40), sprite_[8 * 48 + 14]);
  EXPECT_EQ(ColumnHeights[34], 33);
  EXPECT_EQ(ColumnHeights[35], 0);
  ResetView();
  DrawSprite(250, 256, sprite_.data());
  EXPECT_EQ(ColumnHeights[255], 64);
  EXPECT_EQ(ViewPixel(255, 127), kBackground);  // the last row is never drawn
  EXPECT_NE(ViewPixel(250, 0), kBackground);
}

TEST_F(RenderTest, SpritesTooSmallOrOffScreenDrawNothing) {
  struct Case {
    int16_t x, h;
  };
  const Case cases[] = {{128, 2}, {128, 1}, {128, 0}, {128, -40}, {-40, 64}, {300, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.h);
    ResetView();
    DrawSprite(c.x, c.h, sprite_.data());
    EXPECT_EQ(ViewCopy(), std::vector<uint8_t>(kViewWidth * kViewHeight, kBackground));
    EXPECT_EQ(*std::max_element(ColumnHeights, ColumnHeights + 258), 0);
  }
}

// A ball of height 80 has radius 20: it bobs between rows 24 and 64 with
// its phase, over a shadow on the floor at row 104.
TEST_F(RenderTest, BallBobsWithItsPhaseOverItsShadow) {
  struct Case {
    int16_t phase;
    int centre_row;
  };
  const Case cases[] = {{0, 44}, {90, 64}, {270, 24}, {450, 64}, {-90, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    ResetView();
    DrawBall(128, c.phase, 80, 200);
    EXPECT_EQ(ViewPixel(128, c.centre_row), 200);
    EXPECT_EQ(ViewPixel(128, c.centre_row - 19), 200);
    EXPECT_EQ(ViewPixel(128, c.centre_row - 21), kBackground);
    EXPECT_EQ(ViewPixel(128, 104), 107);
    EXPECT_EQ(ViewPixel(146, 104), 107);
    EXPECT_EQ(ViewPixel(128, 109), kBackground);
    EXPECT_EQ(ColumnHeights[107], 0);
    EXPECT_EQ(ColumnHeights[108], 60);
    EXPECT_EQ(ColumnHeights[147], 60);
    EXPECT_EQ(ColumnHeights[148], 0);
  }
}

TEST_F(RenderTest, BallsWithoutRadiusDrawNothing) {
  for (int16_t h : {3, 0, -400}) {
    ResetView();
    DrawBall(128, 0, h, 200);
    EXPECT_EQ(ViewCopy(), std::vector<uint8_t>(kViewWidth * kViewHeight, kBackground)) << h;
  }
}

// After a frame whose tallest column had half-height 40, the clear
// repaints ceiling rows 24..63 (brightening toward the horizon) and floor
// rows 64..103, and nothing else.
TEST_F(RenderTest, ClearRepaintsTheBandTheLastFramesReached) {
  scene_.Segment(scene_.ScreenPoint(30, 82), scene_.ScreenPoint(90, 82));
  NumOfVisTxtObjs = 1;
  DrawTxtObjs();
  EXPECT_EQ(*std::max_element(ColumnHeights, ColumnHeights + 256), 40);
  EXPECT_EQ(ClearFrom, 24);
  std::memset(ViewBuffer, kBackground, kViewWidth * kViewHeight);
  ClearView();
  for (int row = 0; row < kViewHeight; ++row) {
    const uint8_t expected = row < 24 || row > 103 ? kBackground
                             : row < 64            ? uint8_t(160 + row / 2)
                                                   : uint8_t(112);
    EXPECT_EQ(ViewPixel(0, row), expected) << row;
    EXPECT_EQ(ViewPixel(255, row), expected) << row;
  }
}

// Groups of 32 columns that reached fewer rows copy fewer of them.
TEST_F(RenderTest, BandsFollowTheTallestColumnOfEachGroupOverTwoFrames) {
  const uint16_t far_a = scene_.ScreenPoint(40, 22), far_b = scene_.ScreenPoint(60, 22);  // half 10
  const uint16_t near_a = scene_.ScreenPoint(200, 102), near_b = scene_.ScreenPoint(220, 102);  // 50
  scene_.Segment(far_a, far_b);
  scene_.Segment(near_a, near_b);
  NumOfVisTxtObjs = 2;
  DrawTxtObjs();
  const int16_t first[8] = {63, 53, 63, 63, 63, 63, 13, 63};
  EXPECT_EQ(std::vector<int16_t>(GroupTop, GroupTop + 8), std::vector<int16_t>(first, first + 8));
  EXPECT_EQ(ClearFrom, 14);
  NumOfVisTxtObjs = 1;  // only the far segment: the near one's rows are still on screen
  DrawTxtObjs();
  EXPECT_EQ(std::vector<int16_t>(GroupTop, GroupTop + 8), std::vector<int16_t>(first, first + 8));
  DrawTxtObjs();
  const int16_t third[8] = {63, 53, 63, 63, 63, 63, 63, 63};
  EXPECT_EQ(std::vector<int16_t>(GroupTop, GroupTop + 8), std::vector<int16_t>(third, third + 8));
  EXPECT_EQ(ClearFrom, 54);
}

// Nothing visible: the clear still runs, but the height records, bands
// and clear start stay as the last drawn frame left them.
TEST_F(RenderTest, AFrameWithNothingVisibleKeepsTheRecords) {
  std::fill(std::begin(ColumnHeights), std::end(ColumnHeights), uint16_t{64});
  const int16_t bands[8] = {0, 3, 5, 7, 11, 13, 17, 19};
  std::copy(bands, bands + 8, GroupTop);
  scene_.Point(0, -100);  // behind the eye
  RenderView();
  for (int row = 0; row < kViewHeight; ++row) {
    ASSERT_EQ(ViewPixel(77, row), row < 64 ? 160 + row / 2 : 112) << row;
  }
  EXPECT_EQ(std::count(ColumnHeights, ColumnHeights + 256, 64), 256);
  EXPECT_EQ(std::vector<int16_t>(GroupTop, GroupTop + 8), std::vector<int16_t>(bands, bands + 8));
  EXPECT_EQ(ClearFrom, 0);
}

// Only the band of each group goes to the screen, at columns 32.. and rows
// 36.. of it; a whole-view copy moves every row.
TEST_F(RenderTest, CopiesTheChangedBandsToTheScreen) {
  for (int i = 0; i < kViewWidth * kViewHeight; ++i) ViewBuffer[i] = uint8_t(1 + i % 251);
  const int16_t bands[8] = {0, 63, 30, 64, 10, 0, 50, 1};
  std::copy(bands, bands + 8, GroupTop);
  ScreenFill(0, 64000, 0);
  CopyChangedView();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int row = y - 36, column = x - 32;
      uint8_t expected = 0;
      if (row >= 0 && row < 128 && column >= 0 && column < 256) {
        const int top = bands[column / 32];
        if (row >= top && row <= 127 - top) expected = ViewPixel(column, row);
      }
      ASSERT_EQ(ScreenGet(uint16_t(y * 320 + x)), expected) << x << ", " << y;
    }
  }
  ScreenFill(0, 64000, 0);
  CopyFrom = 0;
  CopyWholeView();
  EXPECT_EQ(ScreenGet(36 * 320 + 32), ViewPixel(0, 0));
  EXPECT_EQ(ScreenGet(163 * 320 + 287), ViewPixel(255, 127));
  EXPECT_EQ(ScreenGet(164 * 320 + 287), 0);
}

TEST_F(RenderTest, SetUpPicksTheRoutinesByProcessorClass) {
  struct Case {
    uint8_t processor_class;
    ProjectRoutine project;
    WallRoutine wall;
  };
  const Case cases[] = {{1, ProjectPoints16, DrawWallColumns16},
                        {2, ProjectPoints32, DrawWallColumns32},
                        {3, ProjectPoints32, DrawWallColumns32}};
  for (const Case& c : cases) {
    ProcessorClass = c.processor_class;
    RendererSetUp();
    EXPECT_EQ(ProjectSlot, c.project);
    EXPECT_EQ(WallSlot, c.wall);
    EXPECT_EQ(SpriteSlot, DrawSprite);
    EXPECT_EQ(CopySlot, CopyChangedView);
    EXPECT_EQ(std::count(ColumnHeights, ColumnHeights + 256, 64), 256);
  }
}

// An occluding wall in front hides a ball behind it, unless hidden-face
// removal is off; then the occluder count is left as it was.
TEST_F(RenderTest, HiddenFaceRemovalCanBeSwitchedOff) {
  scene_.Occluder(scene_.Point(-200, 300), scene_.Point(200, 300));
  scene_.Ball(scene_.Point(0, 900), 200);
  for (bool removal : {true, false}) {
    SCOPED_TRACE(removal);
    HiddenFaceRemoval = removal;
    NumOfVisWalls = -7;
    RenderView();
    EXPECT_EQ(NumOfVisTxtObjs, removal ? 0 : 1);
    EXPECT_EQ(NumOfVisWalls, removal ? 1 : -7);
  }
}

}  // namespace
